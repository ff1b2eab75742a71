#include "door_node.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char kBbsName[] = "Kelvar Bench BBS";
}  // namespace

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string MakeRemoteDoorDir() {
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", std::string("DOOR.SYS\r\n") + kBbsName + "\r\nSam\r\nSysop\r\n");
  WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
  return dir;
}

void RemoveDoorDir(const std::string& dir) {
  std::error_code error;
  for (int attempt = 0; attempt < 5; ++attempt) {
    fs::remove_all(dir, error);
    if (!error) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

std::string CopyDoorDir(const std::string& from) {
  char pattern[] = "/tmp/kelvar-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  fs::copy(from, pattern, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return pattern;
}

double RunSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  return in >> ns ? double(ns) / 1e9 : -1;
}

namespace {

// The number after "name:" in a /proc/PID file of such lines; -1 when it is not there.
long ProcField(pid_t pid, const char* file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + ":", 0) == 0)
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  return -1;
}

}  // namespace

long VoluntarySwitches(pid_t pid) {
  return ProcField(pid, "status", "voluntary_ctxt_switches");
}

long PeakRssKib(pid_t pid) {
  return ProcField(pid, "status", "VmHWM");
}

long PssKib(pid_t pid) {
  return ProcField(pid, "smaps_rollup", "Pss");
}

void DoorNode::Start(const std::string& binary) {
  door_.Start(binary, {"DOOR.CFG", "/FD"}, dir_);
}

bool DoorNode::Seen(const std::string& bytes) {
  size_t at = door_.raw.find(bytes, searchFrom_);
  if (at == std::string::npos) return false;
  searchFrom_ = at + bytes.size();
  return true;
}

void DoorNode::Advance() {
  if (stage_ == Stage::AtMenu || stage_ == Stage::Failed) return;
  door_.Pump(0);
  for (Stage before = Stage::Failed; stage_ != before;) {
    before = stage_;
    switch (stage_) {
      case Stage::Probe:
        // The harness answers the probe as the bytes pass through the emulator.
        if (Seen("\x1b[6n")) stage_ = Stage::Title;
        break;
      case Stage::Title:
        if (Seen(kBbsName)) stage_ = Stage::TitlePrompt;
        break;
      case Stage::TitlePrompt:
        if (Seen("to Continue")) {
          door_.Send("\r");
          stage_ = Stage::Menu;
        }
        break;
      case Stage::Menu:
        if (Seen("H = HELP")) stage_ = Stage::AtMenu;
        break;
      default:
        break;
    }
  }
}

bool DoorNode::RunToMenu(int timeoutMs) {
  int64_t end = NowNs() + int64_t(timeoutMs) * 1000000;
  while (stage_ != Stage::AtMenu && NowNs() < end) {
    Advance();
    if (stage_ != Stage::AtMenu) {
      pollfd p{door_.master, POLLIN, 0};
      poll(&p, 1, 50);
    }
  }
  if (stage_ != Stage::AtMenu) {
    stage_ = Stage::Failed;
    return false;
  }
  door_.Pump(300);  // the prompt's cursor placement
  return true;
}

bool DoorNode::WaitAfter(const std::string& bytes, size_t from, int timeoutMs) {
  int64_t end = NowNs() + int64_t(timeoutMs) * 1000000;
  while (door_.raw.find(bytes, from) == std::string::npos) {
    if (NowNs() >= end) return false;
    door_.Pump(20);
  }
  return true;
}

void WaitForAnyOutput(const std::vector<std::unique_ptr<DoorNode>>& nodes, int ms) {
  std::vector<pollfd> fds;
  for (const auto& node : nodes)
    if (node->door().master >= 0) fds.push_back({node->door().master, POLLIN, 0});
  poll(fds.data(), fds.size(), ms);
}
