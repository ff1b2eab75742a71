#include "syscall_counter.h"

#include <linux/bpf.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

long Bpf(int command, bpf_attr& attr) {
  return syscall(__NR_bpf, command, &attr, sizeof attr);
}

uint64_t Address(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

}  // namespace

SyscallCounter::SyscallCounter(pid_t pid) {
  bpf_attr map{};
  map.map_type = BPF_MAP_TYPE_ARRAY;
  map.key_size = 4;
  map.value_size = 8;
  map.max_entries = 1;
  map_ = static_cast<int>(Bpf(BPF_MAP_CREATE, map));
  if (map_ < 0) {
    error_ = std::string("no BPF map: ") + strerror(errno);
    return;
  }
  // if ((current tgid) == pid) counter[0] += 1; return 0;
  const bpf_insn program[] = {
      {BPF_JMP | BPF_CALL, 0, 0, 0, BPF_FUNC_get_current_pid_tgid},
      {BPF_ALU64 | BPF_RSH | BPF_K, 0, 0, 0, 32},
      {BPF_JMP | BPF_JNE | BPF_K, 0, 0, 9, pid},
      {BPF_ST | BPF_MEM | BPF_W, 10, 0, -4, 0},
      {BPF_ALU64 | BPF_MOV | BPF_X, 2, 10, 0, 0},
      {BPF_ALU64 | BPF_ADD | BPF_K, 2, 0, 0, -4},
      {BPF_LD | BPF_DW | BPF_IMM, 1, BPF_PSEUDO_MAP_FD, 0, map_},
      {0, 0, 0, 0, 0},
      {BPF_JMP | BPF_CALL, 0, 0, 0, BPF_FUNC_map_lookup_elem},
      {BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2, 0},
      {BPF_ALU64 | BPF_MOV | BPF_K, 1, 0, 0, 1},
      {BPF_STX | BPF_ATOMIC | BPF_DW, 0, 1, 0, BPF_ADD},
      {BPF_ALU64 | BPF_MOV | BPF_K, 0, 0, 0, 0},
      {BPF_JMP | BPF_EXIT, 0, 0, 0, 0},
  };
  bpf_attr load{};
  load.prog_type = BPF_PROG_TYPE_RAW_TRACEPOINT;
  load.insns = Address(program);
  load.insn_cnt = sizeof program / sizeof program[0];
  load.license = Address("GPL");
  program_ = static_cast<int>(Bpf(BPF_PROG_LOAD, load));
  if (program_ < 0) {
    error_ = std::string("the kernel refused the counting program: ") + strerror(errno);
    return;
  }
  bpf_attr attach{};
  attach.raw_tracepoint.name = Address("sys_enter");
  attach.raw_tracepoint.prog_fd = static_cast<uint32_t>(program_);
  attached_ = static_cast<int>(Bpf(BPF_RAW_TRACEPOINT_OPEN, attach));
  if (attached_ < 0) error_ = std::string("no sys_enter tracepoint: ") + strerror(errno);
}

SyscallCounter::~SyscallCounter() {
  for (int fd : {attached_, program_, map_})
    if (fd >= 0) close(fd);
}

long SyscallCounter::Calls() const {
  if (attached_ < 0) return -1;
  uint32_t key = 0;
  uint64_t value = 0;
  bpf_attr lookup{};
  lookup.map_fd = static_cast<uint32_t>(map_);
  lookup.key = Address(&key);
  lookup.value = Address(&value);
  if (Bpf(BPF_MAP_LOOKUP_ELEM, lookup) < 0) return -1;
  return static_cast<long>(value);
}
