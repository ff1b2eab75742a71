// Whole remote calls on the real binary: standard I/O on a pseudo-terminal that is also the door's
// controlling terminal, as a telnet BBS runs its doors, with a DOOR.SYS drop file and "/FD".
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {
std::string Line(const std::string& text, int n) {
  size_t pos = 0;
  for (int i = 1; i < n; ++i) pos = text.find("\r\n", pos) + 2;
  return text.substr(pos, text.find("\r\n", pos) - pos);
}

struct RemoteCall : ::testing::Test {
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
    WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
  }
  void TearDown() override { fs::remove_all(dir); }
  void StartDoor() { door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir); }
  std::string dir;
  PtyDoor door;
};
}  // namespace

TEST_F(RemoteCall, AnsiCallerPlaysAGameAndGetsTheDropFileBack) {
  StartDoor();
  ASSERT_TRUE(door.WaitForBytes("\x1b[6n", 5000)) << door.raw;
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  size_t col = door.Row(4).find("Welcome");
  EXPECT_EQ(door.ForegroundAt(4, static_cast<int>(col) + 1), 10);
  door.Send("1\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000)) << door.ScreenText();
  door.Send("a\r");
  bool judged = false;
  for (int i = 0; i < 100 && !judged; ++i) {
    door.Pump(50);
    std::string screen = door.ScreenText();
    judged =
        screen.find("CORRECT") != std::string::npos || screen.find("WRONG") != std::string::npos;
  }
  ASSERT_TRUE(judged) << door.ScreenText();
  door.Pump(2500);
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000));
  door.Send("E\r");
  ASSERT_TRUE(door.WaitForText("Top Ten List?", 15000)) << door.ScreenText();
  door.Send("n");
  ASSERT_TRUE(door.WaitForText("Thank you for using", 5000)) << door.ScreenText();
  EXPECT_EQ(door.WaitExit(10000), 0);

  std::string back = ReadTextFile(dir + "/DOOR.SYS");
  EXPECT_TRUE(Line(back, 19) == "60" || Line(back, 19) == "59") << Line(back, 19);
  EXPECT_EQ(Line(back, 10), "Jane Caller");
  EXPECT_TRUE(fs::exists(dir + "/PLAYERS.DAT"));
  EXPECT_TRUE(fs::exists(dir + "/QUIZMO1.BUL"));
  // The pty is handed back in the mode it was handed over in.
  EXPECT_EQ(door.atExit.c_lflag & (ECHO | ICANON | ISIG),
            door.handedOver.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_EQ(door.atExit.c_iflag & ICRNL, door.handedOver.c_iflag & ICRNL);
}

TEST_F(RemoteCall, SilentTerminalGetsPlainTextWithoutEscapes) {
  // The drop file says no graphics and the terminal never answers the probe.
  std::string sys = SampleDoorSys();
  sys.replace(sys.find("\r\nGR\r\n"), 6, "\r\nNG\r\n");
  WriteTextFile(dir + "/DOOR.SYS", sys);
  door.answerProbe = false;
  StartDoor();
  ASSERT_TRUE(door.WaitForText("Sam Sysop", 20000)) << door.ScreenText();
  size_t lastProbe = door.raw.rfind("\x1b[6n");
  ASSERT_NE(lastProbe, std::string::npos);
  EXPECT_NE(door.raw.find("\x1b[6n"), lastProbe) << "two probes expected";
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Kelvar Trivia", 5000));
  door.Pump(300);
  std::string afterProbe = door.raw.substr(lastProbe + 4);
  // Screen files go out as stored; everything the door draws itself is plain text, and a clear
  // is a form feed.
  EXPECT_NE(afterProbe.find("Preparing Potions Please Wait\x07\r\n"), std::string::npos);
  EXPECT_NE(afterProbe.find('\x0c'), std::string::npos);
  size_t menu = afterProbe.find("Welcome To Kelvar Trivia");
  ASSERT_NE(menu, std::string::npos);
  EXPECT_EQ(afterProbe.find('\x1b', menu), std::string::npos) << afterProbe.substr(menu);
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(3000), 0);
}

TEST_F(RemoteCall, HangupAtTheMenuWritesTheDropFileAndExitsCleanly) {
  StartDoor();
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000));
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000));
  std::string before = ReadTextFile(dir + "/DOOR.SYS");
  door.Hangup();
  EXPECT_EQ(door.WaitExit(2000), 0);
  std::string back = ReadTextFile(dir + "/DOOR.SYS");
  EXPECT_EQ(Line(back, 10), "Jane Caller");
  EXPECT_EQ(back.size() > 0, true);
  EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
}
