// A serial-line node: the door started inside tmux (its local console) with the caller on a serial
// device, here a pseudo-terminal slave named as COM1. The sysop sees the status rows and drives the
// call from the tmux keyboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

// One row (1-25) of the console's screen.
std::string Row(const ConsoleSession& console, int row) {
  std::string text = console.Capture();
  size_t pos = 0;
  for (int i = 1; i < row && pos != std::string::npos; ++i) {
    pos = text.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos) return "";
  return text.substr(pos, text.find('\n', pos) - pos);
}

// Minutes left as the status row 25 shows them (columns 70-73).
int MinutesLeftShown(const ConsoleSession& console) {
  std::string row = Row(console, 25);
  if (row.size() < 73) return -1;
  return std::atoi(row.substr(69, 4).c_str());
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs, PtyDoor& caller) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    caller.Pump(100);
  }
  return done();
}
}  // namespace

TEST(SerialConsole, SysopWatchesTheCallAndGivesTimeFromTheKeyboard) {
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", "DOOR.SYS\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  std::string sys;
  for (int i = 1; i <= 52; ++i) {
    std::string v = i == 1    ? "COM1:"
                    : i == 2  ? "19200"
                    : i == 10 ? "Jane Caller"
                    : i == 16 ? "12"
                    : i == 19 ? "60"
                    : i == 20 ? "GR"
                    : i == 6  ? "Y"
                              : "";
    sys += v + "\r\n";
  }
  WriteTextFile(dir + "/DOOR.SYS", sys);

  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  PtyDoor caller;
  caller.AttachMaster(master);

  ConsoleSession console;
  ASSERT_TRUE(
      console.Start("cd " + dir + " && KELVAR_COM1=" + name + " " + KelvarBinary() + " DOOR.CFG"));

  ASSERT_TRUE(WaitFor([&] { return Row(console, 25).find("HOME=Help") != std::string::npos; },
                      15000, caller))
      << console.Capture();
  EXPECT_NE(Row(console, 24).find("Jane Caller"), std::string::npos) << Row(console, 24);
  ASSERT_TRUE(caller.WaitForText("Kelvar Test BBS", 15000)) << caller.ScreenText();
  // The status rows never reach the caller.
  EXPECT_EQ(caller.ScreenText().find("HOME=Help"), std::string::npos);

  int before = MinutesLeftShown(console);
  ASSERT_GT(before, 0);
  console.Keys("Up");
  // Five minutes more, or four when a minute of the call ran out meanwhile.
  EXPECT_TRUE(WaitFor(
      [&] {
        int shown = MinutesLeftShown(console);
        return shown == before + 5 || shown == before + 4;
      },
      5000, caller))
      << Row(console, 25);

  // F8 drops the caller back to the BBS with the goodbye lines.
  console.Keys("F8");
  EXPECT_TRUE(caller.WaitForText("Thank you for using", 8000)) << caller.ScreenText();
  EXPECT_TRUE(WaitFor([&] { return console.ExitStatus() >= 0; }, 8000, caller));
  EXPECT_EQ(console.ExitStatus(), 0);
  // The drop file comes back with the five minutes the sysop gave.
  std::string back = ReadTextFile(dir + "/DOOR.SYS");
  size_t line19 = 0;
  for (int i = 1; i < 19; ++i) line19 = back.find("\r\n", line19) + 2;
  std::string minutes = back.substr(line19, back.find("\r\n", line19) - line19);
  EXPECT_TRUE(minutes == "65" || minutes == "64") << minutes;
  close(slave);
  fs::remove_all(dir);
}
