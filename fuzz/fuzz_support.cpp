#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "bbs/door_context.h"
#include "door/watchdogs.h"
#include "game/program_state.h"
#include "platform/machine.h"
#include "platform/text_screen.h"
#include "screen/error_trap.h"
#include "screen/status_line.h"
#include "serial/caller_line.h"
#include "serial/serial_port.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// A visit that waits longer than this never ends: the target reports it as a hang.
constexpr int64_t kVirtualLimitMicros = 3 * 86400 * kMicrosPerSecond;

int64_t StartEpoch() {
  std::tm tm{};
  tm.tm_year = 1994 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 21;
  tm.tm_hour = 10;
  return static_cast<int64_t>(timegm(&tm));
}

class FuzzMachine;

class FuzzLine : public CallerLine {
 public:
  explicit FuzzLine(FuzzMachine& machine) : machine_(machine) {}
  bool Write(std::string_view bytes) override;
  int ReadByte() override;
  bool HasData() override;
  bool CarrierPresent() override;
  void Purge() override;
  void Close() override {}
  bool Reopen() override { return true; }
  int PollFd() const override { return -1; }

 private:
  FuzzMachine& machine_;
};

class FuzzMachine : public Machine {
 public:
  struct Timed {
    int64_t at;
    std::string bytes;
  };

  void Reset() {
    micros_ = 0;
    epoch_ = StartEpoch();
    hasConsole_ = false;
    hasLine_ = false;
    caller_.clear();
    keys_.clear();
    callerAt_ = 0;
    keysAt_ = 0;
    sent_.clear();
  }

  void SetTime(int hour, int minute, int second) {
    int64_t now = epoch_ + micros_ / kMicrosPerSecond;
    int64_t dayStart = now - now % 86400;
    int64_t wanted = dayStart + ((hour * 60 + minute) * 60 + second) % 86400;
    if (wanted < now) wanted += 86400;
    epoch_ += wanted - now;
  }

  void OpenLine() { hasLine_ = true; }
  void CallerSends(uint8_t byte, int64_t gap) {
    callerAt_ += std::max<int64_t>(gap, 0);
    caller_.push_back({callerAt_, std::string(1, static_cast<char>(byte))});
  }
  void LocalKey(const std::string& key, int64_t gap) {
    hasConsole_ = true;
    keysAt_ += std::max<int64_t>(gap, 0);
    keys_.push_back({keysAt_, key});
  }
  void Sent(std::string_view bytes) { sent_.append(bytes); }
  std::string TakeSent() {
    std::string taken;
    taken.swap(sent_);
    return taken;
  }
  bool ScriptDone() const { return caller_.empty() && keys_.empty(); }

  bool CarrierUp() const { return !caller_.empty(); }
  bool CallerByteReady() const { return !caller_.empty() && caller_.front().at <= micros_; }
  int TakeCallerByte() {
    if (!CallerByteReady()) return -1;
    int byte = static_cast<unsigned char>(caller_.front().bytes[0]);
    caller_.pop_front();
    return byte;
  }
  bool KeyReady() const { return hasConsole_ && !keys_.empty() && keys_.front().at <= micros_; }

  LocalDateTime Now() override {
    auto t = static_cast<std::time_t>(epoch_ + micros_ / kMicrosPerSecond);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  int64_t MonotonicMicros() override { return micros_; }
  void Sleep(int64_t micros) override { MoveTo(micros_ + std::max<int64_t>(micros, 0)); }
  void WaitForInput() override {
    if (CallerByteReady() || KeyReady() || (hasLine_ && !CarrierUp())) return;
    int64_t next = (micros_ / kMicrosPerSecond + 1) * kMicrosPerSecond;
    if (!caller_.empty()) next = std::min(next, caller_.front().at);
    if (hasConsole_ && !keys_.empty()) next = std::min(next, keys_.front().at);
    MoveTo(next);
  }
  bool HasConsole() override { return hasConsole_; }
  std::string ReadLocalKey() override {
    if (!KeyReady()) return "";
    std::string key = keys_.front().bytes;
    keys_.pop_front();
    return key;
  }
  void RenderLocalScreen() override {}
  void LocalBeep() override {}
  void RunShell() override {}
  CallerLine* OpenCallerLine(int, bool) override { return hasLine_ ? &line_ : nullptr; }
  std::string GetEnv(const std::string&) override { return ""; }
  void Shutdown() override {}

  int64_t Elapsed() const { return micros_; }

 private:
  void MoveTo(int64_t micros) {
    micros_ = std::max(micros_, micros);
    if (micros_ > kVirtualLimitMicros) {
      std::fprintf(stderr, "fuzz: the door waited past three virtual days without ending\n");
      std::abort();
    }
  }

  int64_t micros_ = 0;
  int64_t epoch_ = StartEpoch();
  bool hasConsole_ = false;
  bool hasLine_ = false;
  std::deque<Timed> caller_;
  std::deque<Timed> keys_;
  int64_t callerAt_ = 0;
  int64_t keysAt_ = 0;
  std::string sent_;
  FuzzLine line_{*this};
};

bool FuzzLine::Write(std::string_view bytes) {
  if (!machine_.CarrierUp()) return false;
  machine_.Sent(bytes);
  return true;
}
int FuzzLine::ReadByte() {
  return machine_.TakeCallerByte();
}
bool FuzzLine::HasData() {
  return machine_.CallerByteReady();
}
bool FuzzLine::CarrierPresent() {
  return machine_.CarrierUp();
}
void FuzzLine::Purge() {
  while (machine_.TakeCallerByte() >= 0) {
  }
}

FuzzMachine machine;

std::filesystem::path scratchPath;
std::filesystem::path startPath;

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchPath, ignored);
}

// Memory-backed where the system has it, so that the door's fsyncs cost nothing.
std::string ScratchPattern() {
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm/kelvar-fuzz-XXXXXX";
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelvar-fuzz-XXXXXX";
}

// The scratch directory, made once and removed at exit.
const std::filesystem::path& ScratchDirectory() {
  if (scratchPath.empty()) {
    std::string pattern = ScratchPattern();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    scratchPath = pattern;
    std::atexit(RemoveScratch);
  }
  return scratchPath;
}

}  // namespace

// The door works in the current directory, so each input runs inside the scratch directory; a
// crash report written there would be lost, so reports go to the directory the fuzzer started in
// unless the command line says otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments(*argv, *argv + *argc);
  static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
  for (char* argument : arguments)
    if (std::string_view(argument).starts_with("-artifact_prefix=")) return 0;
  arguments.insert(arguments.begin() + 1, prefix.data());
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
  return 0;
}

void FuzzBegin() {
  const std::filesystem::path& scratch = ScratchDirectory();
  if (startPath.empty()) startPath = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  for (const auto& entry : std::filesystem::directory_iterator(scratch))
    std::filesystem::remove_all(entry.path());
  ResetProgramState();
  machine.Reset();
  SetMachine(&machine);
}

void FuzzWriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(ScratchDirectory() / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FuzzSetTime(int hour, int minute, int second) {
  machine.SetTime(hour, minute, second);
}

int64_t FuzzElapsedMicros() {
  return machine.Elapsed();
}

void FuzzOpenCallerLine() {
  machine.OpenLine();
}

void FuzzCallerSends(uint8_t byte, int64_t gapMicros) {
  machine.CallerSends(byte, gapMicros);
}

void FuzzLocalKey(const std::string& key, int64_t gapMicros) {
  machine.LocalKey(key, gapMicros);
}

void FuzzStartVisit(int minutesLeft, bool ansi, bool remote) {
  door.doorTitle = "KELVAR TRIVIA ";
  door.doorVersion = "Version 1.0";
  door.doorShortName = "QUIZMO1";
  door.bbsName = "Fuzz BBS";
  door.fullName = "JOHN SMITH";
  door.connectSpeed = "38400";
  door.timesOn = 3;
  door.dropFileKind = DropFileKind::DoorSys;
  door.dropFilePath = "DOOR.SYS";
  door.localDisplay = kTrue;
  door.ansiDetected = ansi ? kTrue : kFalse;
  door.useColor = door.ansiDetected;
  door.isLocal = remote ? 0 : 1;
  door.useFossil = 1;
  door.comPort = 1;
  door.cursorRow = 1;
  door.cursorCol = 1;
  LocalDateTime now = machine.Now();
  door.logonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  door.doorStartMinute = door.logonMinute;
  door.minutesLeftAtEntry = static_cast<int16_t>(minutesLeft);
  RefreshStatus();
  if (!remote) return;
  machine.OpenLine();
  door.portOpened = SerialPort::Open(1, door.fossilStatus, 0, 0, 0, 3, 1) == 1;
  SerialPort::SetCarrierLossHandler(CarrierLost);
  SerialPort::ArmCarrierLoss();
}

std::string FuzzTakeSent() {
  return machine.TakeSent();
}

void FuzzCheckScreen() {
  const TextScreen& s = localScreen;
  FuzzCheck(s.cursorRow >= 1 && s.cursorRow <= TextScreen::kRows && s.cursorCol >= 1 &&
                s.cursorCol <= TextScreen::kCols,
            "the local cursor is off the screen");
  FuzzCheck(s.areaTop >= 1 && s.areaTop <= s.areaBottom && s.areaBottom <= TextScreen::kRows,
            "the local text area is not a range of screen rows");
}

bool FuzzScriptDone() {
  return machine.ScriptDone();
}

void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

int FuzzRun(const std::function<void()>& body) {
  int code = RunGuarded(body);
  SetMachine(nullptr);
  std::filesystem::current_path(startPath);
  return code;
}

void FuzzReader(const uint8_t* data, size_t size, const char* fileName, void (*run)()) {
  FuzzBegin();
  FuzzWriteFile(fileName, std::string_view(reinterpret_cast<const char*>(data), size));
  door.dropFilePath = fileName;
  FuzzRun(run);
}
