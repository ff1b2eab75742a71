#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "core/local_date_time.h"
#include "core/process_end.h"
#include "door/caller_port.h"
#include "dropfile/door_context.h"
#include "support/connected_caller.h"
#include "support/test_machine.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

// One input's machine and session, and the times of what the target scripted on the machine, in
// virtual microseconds from the start.
struct Script {
  std::unique_ptr<TestMachine> machine;
  std::unique_ptr<Door> door;  // on the machine: given up before it
  int64_t lastCallerByteAt = 0;
  int64_t lastKeyAt = 0;
};

Script script;
std::string scratchPath;

TestMachine& ScriptedMachine() {
  FuzzCheck(script.machine != nullptr, "a target used the harness before FuzzBegin");
  return *script.machine;
}

double Seconds(int64_t micros) {
  return static_cast<double>(micros) / kMicrosPerSecond;
}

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
const std::string& ScratchDirectory() {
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

void FuzzBegin() {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
    std::filesystem::remove_all(entry.path());
  script.door.reset();
  script.machine = std::make_unique<TestMachine>();
  script.machine->hasConsole = false;
  script.machine->lineAvailable = false;
  script.door = std::make_unique<Door>(
      *script.machine, DoorSetup{.directory = ScratchDirectory(), .commandTail = ""});
  script.lastCallerByteAt = 0;
  script.lastKeyAt = 0;
}

Door& FuzzDoor() {
  FuzzCheck(script.door != nullptr, "a target used the session before FuzzBegin");
  return *script.door;
}

void FuzzWriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(std::filesystem::path(ScratchDirectory()) / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FuzzSetTime(int hour, int minute, int second) {
  LocalDateTime now = ScriptedMachine().Now();
  std::tm tm{};
  tm.tm_year = now.year - 1900;
  tm.tm_mon = now.month - 1;
  tm.tm_mday = now.day;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_sec = now.second;
  int nowSecond = (now.hour * 60 + now.minute) * 60 + now.second;
  int wanted = ((hour * 60 + minute) * 60 + second) % kSecondsPerDay;
  std::time_t at = timegm(&tm) + (wanted - nowSecond) + (wanted < nowSecond ? kSecondsPerDay : 0);
  gmtime_r(&at, &tm);
  ScriptedMachine().SetNow(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec);
}

void FuzzCallerSends(uint8_t byte, int64_t gapMicros) {
  script.lastCallerByteAt += std::max<int64_t>(gapMicros, 0);
  ScriptedMachine().CallerSends(std::string(1, static_cast<char>(byte)),
                                Seconds(script.lastCallerByteAt));
}

void FuzzLocalKey(const std::string& key, int64_t gapMicros) {
  script.lastKeyAt += std::max<int64_t>(gapMicros, 0);
  ScriptedMachine().hasConsole = true;
  ScriptedMachine().LocalKey(key, Seconds(script.lastKeyAt));
}

void FuzzStartVisit(int minutesLeft, bool ansi, bool remote) {
  Door& door = FuzzDoor();
  DoorContext& ctx = door.ctx;
  door.identity = {.title = "KELVAR TRIVIA ", .version = "Version 1.0", .shortName = "QUIZMO1"};
  ctx.bbsName = "Fuzz BBS";
  ctx.fullName = "JOHN SMITH";
  ctx.connectSpeed = "38400";
  ctx.timesOn = 3;
  ctx.dropFileKind = DropFileKind::DoorSys;
  ctx.dropFilePath = "DOOR.SYS";
  door.lineSetup.useFossil = true;
  ctx.comPort = 1;
  LocalDateTime now = door.machine.Now();
  ctx.logonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  door.timeAccount.doorStartMinute = ctx.logonMinute;
  ctx.minutesLeftAtEntry = static_cast<int16_t>(minutesLeft);
  if (remote) {
    ScriptedMachine().lineAvailable = true;
    ConnectCaller(door,
                  {.ansi = ansi, .color = ansi, .asStartUpChooses = true, .watchCarrier = true});
  } else {
    door.terminal.isLocal = true;
    door.terminal.localDisplay = true;
    door.terminal.ansiDetected = ansi;
    door.terminal.useColor = ansi;
    door.terminal.cursorRow = 1;
    door.terminal.cursorCol = 1;
  }
  door.RefreshStatus();
}

std::string FuzzTakeSent() {
  return ScriptedMachine().TakeSent();
}

bool FuzzScriptDone() {
  return ScriptedMachine().ScriptDone();
}

void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

void FuzzCheckScreen(const TextScreen& s) {
  FuzzCheck(s.cursorRow >= 1 && s.cursorRow <= TextScreen::kRows && s.cursorCol >= 1 &&
                s.cursorCol <= TextScreen::kCols,
            "the local cursor is off the screen");
  FuzzCheck(s.areaTop >= 1 && s.areaTop <= s.areaBottom && s.areaBottom <= TextScreen::kRows,
            "the local text area is not a range of screen rows");
}

int FuzzRun(const std::function<void()>& body) {
  ScriptedMachine().DropCarrier(Seconds(script.lastCallerByteAt + kMicrosPerSecond));
  // The guarded run treats every exception as a fatal error; the machine's time limit is carried
  // past it instead.
  bool overran = false;
  int exitCode = FuzzDoor().RunGuarded([&] {
    try {
      body();
    } catch (const VirtualTimeLimit&) {
      overran = true;
      throw ProcessEnd{kFatalExitCode};
    }
  });
  FuzzCheck(!overran, "the door waited past three virtual days without ending");
  return exitCode;
}
