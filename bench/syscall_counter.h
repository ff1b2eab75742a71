// Counts every system call one process makes, in the kernel: a small BPF program on the
// raw sys_enter tracepoint adds one to a counter for each call whose process is the one named.
// Nothing is traced or stopped (no ptrace, no seccomp), so the process runs as it always does, and
// unlike the read and write counters of /proc/PID/io every call counts, its waits included.
// Loading the program needs root (CAP_BPF and CAP_PERFMON).
#pragma once

#include <sys/types.h>

#include <string>

class SyscallCounter {
 public:
  explicit SyscallCounter(pid_t pid);
  ~SyscallCounter();
  SyscallCounter(const SyscallCounter&) = delete;
  SyscallCounter& operator=(const SyscallCounter&) = delete;

  // False when the kernel refused the counter (error() says why).
  bool ok() const { return attached_ >= 0; }
  const std::string& error() const { return error_; }
  // Calls counted since the counter was attached; -1 when it is not.
  long Calls() const;

 private:
  int map_ = -1;
  int program_ = -1;
  int attached_ = -1;
  std::string error_;
};
