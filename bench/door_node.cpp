#include "door_node.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

std::string CopyDoorDir(const std::string& from) {
  char pattern[] = "/tmp/kelvar-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  fs::copy(from, pattern, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return pattern;
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // After the command name: state is field 3, utime and stime are fields 14 and 15.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoull(field);
    if (n == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double RunSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  return in >> ns ? double(ns) / 1e9 : -1;
}

long PeakRssKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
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
