// A caller on standard I/O who sits at a prompt through both idle port reset windows (50-55 and
// 110-115 idle seconds) and presses keys in them. The reset must change nothing on the line: the
// pseudo-terminal stays raw throughout, a Ctrl-C is an ignored byte rather than a SIGINT, and
// letters and Enter are taken as the prompt takes them at any other moment, without an echo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

bool Raw(const termios& t) {
  return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (ICRNL | IXON)) &&
         !(t.c_oflag & OPOST);
}

// Pumps the line until ms after the prompt began, reading the line's modes every 50 ms; false as
// soon as the modes are not raw or the door has ended.
bool StayRawUntil(PtyDoor& door, int64_t promptMs, int64_t untilMs, std::string& why) {
  while (SteadyMs() < promptMs + untilMs) {
    door.Pump(50);
    termios now{};
    tcgetattr(door.master, &now);
    if (!Raw(now)) {
      why = "the line was not raw " + std::to_string(SteadyMs() - promptMs) + " ms into the prompt";
      return false;
    }
    if (waitpid(door.pid, nullptr, WNOHANG) == door.pid) {
      why = "the door ended " + std::to_string(SteadyMs() - promptMs) + " ms into the prompt";
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(IdlePortReset, KeysInTheResetWindowsAreTakenAsAtAnyOtherMoment) {
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  std::string original = SampleDoorSys("Jane Caller");
  WriteTextFile(dir + "/DOOR.SYS", original);
  PtyDoor door;
  door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir);

  // The title screen's Enter prompt takes keys without an echo and has no timeout.
  ASSERT_TRUE(door.WaitForText("to Continue", 30000)) << door.ScreenText();
  int64_t prompt = SteadyMs();
  std::string why;

  ASSERT_TRUE(StayRawUntil(door, prompt, 51'500, why)) << why;
  size_t before = door.raw.size();
  door.Send("\x03");  // Ctrl-C in the first window: a control byte the prompt ignores
  ASSERT_TRUE(StayRawUntil(door, prompt, 58'000, why)) << why;
  EXPECT_EQ(door.raw.substr(before), "") << "the Ctrl-C was echoed";

  // Ctrl-C is no key, so the idle time runs on into the second window.
  ASSERT_TRUE(StayRawUntil(door, prompt, 111'500, why)) << why;
  before = door.raw.size();
  door.Send("qzx\r");
  EXPECT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 15000))
      << "Enter did not end the prompt:\n"
      << door.ScreenText();
  EXPECT_EQ(door.raw.find("qzx", before), std::string::npos) << "the letters were echoed";
  termios menu{};
  tcgetattr(door.master, &menu);
  EXPECT_TRUE(Raw(menu));

  FileWriteWatch watch(dir, "DOOR.SYS");
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(5000), 0);
  EXPECT_EQ(watch.Writes(), 1);
  EXPECT_EQ(DoorSysDamage(ReadTextFile(dir + "/DOOR.SYS"), original), "");
  // The BBS gets its line back in the modes it handed over.
  EXPECT_EQ(door.atExit.c_lflag, door.handedOver.c_lflag);
  EXPECT_EQ(door.atExit.c_iflag, door.handedOver.c_iflag);
  fs::remove_all(dir);
}
