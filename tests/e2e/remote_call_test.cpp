// Whole remote calls on the real binary: standard I/O on a pseudo-terminal that is also the door's
// controlling terminal, as a telnet BBS runs its doors, with a DOOR.SYS drop file and "/FD".
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {
// The minutes left as a BASIC-written drop file holds them (a blank for the sign, the digits, a
// blank): the door writes them back as bare digits, so a drop file that was not written back
// still shows this form.
const char kSeedMinutes[] = " 60 ";

struct RemoteCall : ::testing::Test {
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
    seed = WithDropFileLine(SampleDoorSys(), 19, kSeedMinutes);
    WriteTextFile(dir + "/DOOR.SYS", seed);
  }
  void TearDown() override { fs::remove_all(dir); }
  void StartDoor() { door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir); }
  // The drop file as the door must write it back: the seed with the minutes left recomputed,
  // 60 or 59 for a visit that crossed a minute boundary; everything else as it came.
  void ExpectDropFileWrittenBack() const {
    std::string back = ReadTextFile(dir + "/DOOR.SYS");
    std::string minutes = DropFileLine(back, 19);
    EXPECT_TRUE(minutes == "60" || minutes == "59") << "line 19 \"" << minutes << "\"";
    EXPECT_EQ(back, WithDropFileLine(seed, 19, minutes));
  }
  std::string dir;
  std::string seed;
  PtyDoor door;
};
}  // namespace

TEST_F(RemoteCall, AnsiCallerPlaysAGameAndGetsTheDropFileBack) {
  std::vector<char> letters = CorrectLetters();
  ASSERT_FALSE(letters.empty());
  StartDoor();
  ASSERT_TRUE(door.WaitForBytes("\x1b[6n", 5000)) << door.raw;
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  size_t col = door.Row(4).find("Welcome");
  EXPECT_EQ(door.ForegroundAt(4, static_cast<int>(col) + 1), 10);
  ASSERT_NO_FATAL_FAILURE(PlayOneRightAnswerAndLeave(door, letters[0]));

  ExpectDropFileWrittenBack();
  std::vector<PlayerRow> players;
  ASSERT_EQ(ReadPlayersFile(dir + "/PLAYERS.DAT", players), "");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].name, "Jane Caller");
  EXPECT_EQ(players[0].score, 10);
  EXPECT_EQ(players[0].question, 2);
  std::vector<TopTenRow> topTen;
  ASSERT_EQ(ReadTopTenFile(dir + "/QUIZMO1.BUL", topTen), "");
  EXPECT_EQ(topTen[0].name, "Jane Caller");
  EXPECT_EQ(topTen[0].score, 10);
  // The pty is handed back in the mode it was handed over in.
  EXPECT_EQ(door.atExit.c_lflag & (ECHO | ICANON | ISIG),
            door.handedOver.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_EQ(door.atExit.c_iflag & ICRNL, door.handedOver.c_iflag & ICRNL);
}

TEST_F(RemoteCall, SilentTerminalGetsPlainTextWithoutEscapes) {
  // The drop file says no graphics and the terminal never answers the probe.
  WriteTextFile(dir + "/DOOR.SYS", WithDropFileLine(seed, 20, "NG"));
  door.answerProbe = false;
  StartDoor();
  ASSERT_TRUE(door.WaitForText("Sam Sysop", 20000)) << door.ScreenText();
  size_t lastProbe = door.raw.rfind("\x1b[6n");
  ASSERT_NE(lastProbe, std::string::npos);
  EXPECT_NE(door.raw.find("\x1b[6n"), lastProbe) << "two probes expected";
  size_t from = door.raw.size();
  door.Send("\r");
  // The menu's last line, then the door waits for the caller's choice.
  ASSERT_TRUE(WaitForBytesAfter(door, from, "H = HELP\r\n", 5000)) << door.raw.substr(from);
  std::string afterProbe = door.raw.substr(lastProbe + 4);
  // Screen files go out without their escape sequences; everything the door draws itself is
  // plain text, and a clear is a form feed.
  EXPECT_NE(afterProbe.find("Preparing Potions Please Wait\x07\r\n"), std::string::npos);
  EXPECT_NE(afterProbe.find('\x0c'), std::string::npos);
  EXPECT_NE(afterProbe.find("Your choice (1, E or H)"), std::string::npos);
  EXPECT_NE(afterProbe.find("Welcome To Kelvar Trivia"), std::string::npos);
  EXPECT_EQ(afterProbe.find('\x1b'), std::string::npos) << afterProbe;
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(3000), 0);
}

TEST_F(RemoteCall, HangupAtTheMenuWritesTheDropFileAndExitsCleanly) {
  FileWriteWatch watch(dir, "DOOR.SYS");
  StartDoor();
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000));
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000));
  door.Hangup();
  EXPECT_EQ(door.WaitExit(2000), 0);
  EXPECT_EQ(watch.Writes(), 1);
  ExpectDropFileWrittenBack();
  EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
}
