// A door waiting for a key sleeps until the next moment one of its checks names, instead of waking
// every second. Each visit here runs twice on the test machine: once on a machine that ends every
// wait at the next whole second (the door as it was), once on one that sleeps to the moment the
// door asks for. Everything the caller receives, every idle port reset and every beep must come at
// the same virtual microsecond, the visit must end the same way at the same moment, with the same
// local screen and drop file, and the sleeping door must wake far less often.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "door/door.h"
#include "support/door_test.h"
#include "support/game_visit.h"

namespace {

struct Outcome {
  int exitCode = -1;
  bool returned = false;
  int64_t endMicros = 0;
  std::vector<TestMachine::Event> timeline;
  TextScreen screen;
  std::string dropFile;
  int waits = 0;
};

struct Scenario {
  const char* what;
  int hour, minute, second;
  int minutesLeft;
  bool local;
  bool console;
  // Scripts the caller and the sysop on the machine, then runs the door's part.
  std::function<void(TestMachine&)> script;
  std::function<void(Door&)> body;
};

void LineEntry(Door& door, int32_t timeout = 0) {
  door.GetInput(
      {.timeoutSeconds = timeout, .echoFg = kLightGreen, .promptFg = kLightCyan, .echo = true});
}

// One visit as the input tests set it up: a remote ANSI caller on standard I/O with the carrier
// watch armed (or a local visit), at that time of day.
Outcome RunVisit(const Scenario& s, bool wakeEverySecond) {
  std::string dir = MakeTemporaryDirectory();
  TestMachine machine;
  machine.wakeEverySecond = wakeEverySecond;
  machine.hasConsole = s.console;
  machine.SetNow(1994, 12, 21, s.hour, s.minute, s.second);
  Door door(machine, DoorSetup{.directory = dir, .commandTail = ""});
  ConnectRemoteCaller(door, {.watchCarrier = true});
  door.terminal.isLocal = s.local;
  door.lineSetup.useFossil = true;
  door.ctx.dropFileKind = DropFileKind::DoorSys;
  door.ctx.dropFilePath = "DOOR.SYS";
  door.ctx.logonMinute = static_cast<int16_t>(s.hour * 60 + s.minute);
  door.timeAccount.doorStartMinute = door.ctx.logonMinute;
  door.ctx.minutesLeftAtEntry = static_cast<int16_t>(s.minutesLeft);
  door.RefreshStatus();
  s.script(machine);

  Outcome out;
  out.exitCode = door.RunGuarded([&] {
    s.body(door);
    out.returned = true;
  });
  out.endMicros = machine.ElapsedMicros();
  out.timeline = machine.timeline;
  out.screen = door.terminal.screen;
  out.waits = machine.waits;
  if (RegularFileExists(door.files.Path("DOOR.SYS")))
    out.dropFile = ReadFileBytes(door.files.Path("DOOR.SYS"));
  std::filesystem::remove_all(dir);
  return out;
}

std::string Describe(const std::vector<TestMachine::Event>& timeline) {
  std::string text;
  for (const auto& e : timeline)
    text += std::to_string(e.micros) + " " + WithoutSequences(e.what) + "\n";
  return text;
}

TEST(DeadlineSleep, EveryCheckActsAtTheSameMomentAsWhenTheDoorWokeEverySecond) {
  const auto nothing = [](TestMachine&) {};
  const auto entry = [](Door& door) { LineEntry(door); };
  const Scenario scenarios[] = {
      {"no key: the inactivity warning and timeout", 10, 0, 0, 60, false, false, nothing, entry},
      {"a key restarts the inactivity clock", 10, 0, 0, 60, false, false,
       [](TestMachine& m) { m.CallerSends("a", 40.3); }, entry},
      {"an idle spell across midnight", 23, 58, 10, 60, false, false, nothing, entry},
      {"the time limit at a menu that asks again", 10, 0, 0, 5, false, false, nothing,
       [](Door& door) {
         for (;;) LineEntry(door, 120);
       }},
      {"the idle port resets of both windows", 10, 0, 0, 60, false, false,
       [](TestMachine& m) { m.CallerSends("\r", 130.3); }, entry},
      {"a key inside a reset window", 10, 0, 0, 60, false, false,
       [](TestMachine& m) {
         m.CallerSends("b", 52.6);
         m.CallerSends("\r", 170.2);
       },
       entry},
      {"the entry's own timeout, asked again", 10, 0, 0, 60, false, false,
       [](TestMachine& m) { m.CallerSends("\r", 140.5); },
       [](Door& door) {
         LineEntry(door, 45);
         LineEntry(door, 45);
         LineEntry(door, 45);
         LineEntry(door, 0);
       }},
      {"a timeout that runs across midnight", 23, 59, 50, 60, false, false, nothing,
       [](Door& door) { LineEntry(door, 30); }},
      {"a local visit", 10, 0, 0, 60, true, false, nothing, entry},
      {"the sysop's console: keys from both sides at odd moments", 10, 0, 0, 60, false, true,
       [](TestMachine& m) {
         m.CallerSends("x", 12.5);
         m.LocalKey("y", 33.2);
         m.LocalKey(TestMachine::Extended(72), 70.1);  // Up: five minutes more
         m.CallerSends("\r", 200.7);
       },
       entry},
      {"a chat across midnight", 23, 58, 0, 60, false, true,
       [](TestMachine& m) {
         m.LocalKey(TestMachine::Extended(68), 20.5);  // F10
         m.CallerSends("hi\r", 30.1);
         m.LocalKey("\x1b", 250.4);
         m.CallerSends("\r", 260.0);
         m.CallerSends("\r", 290.0);
       },
       entry},
  };
  for (const Scenario& s : scenarios) {
    Outcome before = RunVisit(s, true);
    Outcome now = RunVisit(s, false);
    EXPECT_EQ(now.exitCode, before.exitCode) << s.what;
    EXPECT_EQ(now.returned, before.returned) << s.what;
    EXPECT_EQ(now.endMicros, before.endMicros) << s.what;
    EXPECT_EQ(Describe(now.timeline), Describe(before.timeline)) << s.what;
    EXPECT_TRUE(now.screen == before.screen) << s.what;
    EXPECT_EQ(now.dropFile, before.dropFile) << s.what;
    EXPECT_LT(now.waits * 4, before.waits)
        << s.what << ": " << now.waits << " wake-ups against " << before.waits;
  }
}

TEST(DeadlineSleep, AnIdleCallerWakesTheDoorOnlyForItsChecks) {
  // Five minutes at a prompt: ten status refreshes, three resets in each port reset window and
  // the inactivity timeout; no wake-up in between.
  const Scenario idle{
      "idle", 10, 0, 0, 60, false, false, [](TestMachine&) {}, [](Door& door) { LineEntry(door); }};
  Outcome out = RunVisit(idle, false);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_FALSE(out.returned);
  EXPECT_LE(out.waits, 20);
}

}  // namespace
