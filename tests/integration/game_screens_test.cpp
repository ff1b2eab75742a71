#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/text_screen.h"
#include "support/game_visit.h"

namespace {

class GameScreensTest : public GameDoorTest {
 protected:
  void SetUp() override {
    GameDoorTest::SetUp();
    machine.SetNow(1994, 12, 21, 10, 11, 12);
    WriteGameDirectory(QuestionFileBytes(3));
  }
  // A remote caller whose terminal answers the probes, then types keys from second 3 on.
  void Caller(const std::string& keys) {
    AnswerTerminalProbes(machine);
    machine.CallerTypes(keys, 3);
  }
  void Sysop(const std::string& keys, double after = 3) {
    for (size_t i = 0; i < keys.size(); ++i) machine.LocalKey(keys.substr(i, 1), after + 0.01 * i);
  }
  int exitCode = -1;
  // Runs the game on the session until it ends, or for that many seconds more of virtual time.
  bool Visit(Trivia& game, double seconds) {
    machine.limitSeconds = machine.ElapsedSeconds() + seconds;
    return RunsToItsEnd([&] { exitCode = Run(game.door, [&] { game.Run(); }); });
  }
  bool Visit(double seconds = 86400.0) { return Visit(trivia, seconds); }
  std::string Row(int row) const {
    std::string text = ScreenRow(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

}  // namespace

TEST_F(GameScreensTest, LocalTitleShowsDemoMarksAndLeavesNoLog) {
  door.SetCommandTail("LOCAL");
  EXPECT_FALSE(Visit(60));
  for (int row : {16, 17}) {
    EXPECT_EQ(ScreenRow(row).substr(7, 6), "*DEMO*") << row;
    EXPECT_EQ(door.terminal.screen.At(row, 8).attr, 0x80 | 0x20 | 15) << row;
  }
  EXPECT_EQ(Row(1), "[QT01 screen]");
  EXPECT_NE(ScreenRow(23).find(" Press (ENTER) to Continue "), std::string::npos);
  EXPECT_FALSE(Exists("QUIZMO.LOG"));
}

TEST_F(GameScreensTest, RemoteTitleNamesBbsAndSysopAndLogsTheVisit) {
  PrepareRemoteVisit();
  Caller("");
  EXPECT_FALSE(Visit(60));
  std::string sent = machine.sent;
  EXPECT_NE(sent.find("\x1b[12;25f"), std::string::npos);
  EXPECT_NE(sent.find("Preparing Potions Please Wait"), std::string::npos);
  EXPECT_NE(sent.find("[QT01 screen]"), std::string::npos);
  EXPECT_EQ(sent.find("*DEMO*"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[16;3f\x1b[0;31;42mThe Test BBS"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[17;3f\x1b[0;31;42mSam Sysop"), std::string::npos);
  EXPECT_EQ(door.terminal.screen.At(16, 3).attr, 0x24);
  std::string separator;
  for (int i = 0; i < 77; ++i) separator += i % 2 == 0 ? '/' : '\\';
  // The time is when the line was written, after the ANSI probe's wait.
  std::string log = ReadFile("QUIZMO.LOG");
  ASSERT_EQ(log.size(), 77 + 2 + 36 + 2 + 77 + 2u);
  EXPECT_EQ(log.substr(0, 79), separator + "\r\n");
  EXPECT_EQ(log.substr(79, 34), "JOHN SMITH    12-21-1994    10:11:");
  EXPECT_EQ(log.substr(115), "\r\n" + separator + "\r\n");
}

TEST_F(GameScreensTest, LogPutsTheDateInTheNextPrintZone) {
  PrepareRemoteVisit();
  std::string doorSys = ReadFile("DOOR.SYS");
  doorSys.replace(doorSys.find("JOHN SMITH"), 10, "FOURTEEN CHARS");
  WriteFile("DOOR.SYS", doorSys);
  Caller("");
  EXPECT_FALSE(Visit(60));
  std::string log = ReadFile("QUIZMO.LOG");
  EXPECT_NE(log.find("\r\nFOURTEEN CHARS" + std::string(14, ' ') + "12-21-1994    10:11:"),
            std::string::npos);
}

TEST_F(GameScreensTest, MenuTakesOneHOrEInEitherCaseAndNothingElse) {
  PrepareRemoteVisit();
  // Refused: " 1", "1x", "" and "-1" never leave the menu; "h" shows help; "e" leaves.
  Caller("\r 1\r1x\r\rh\r\re\rn");
  EXPECT_TRUE(Visit());
  EXPECT_EQ(exitCode, 0);
  std::string sent = machine.sent;
  EXPECT_EQ(CountOf(sent, "[0002 screen]"), 0u);
  EXPECT_EQ(CountOf(sent, "[HELP screen]"), 1u);
  EXPECT_EQ(CountOf(sent, "[0009 screen]"), 2u);
  EXPECT_NE(sent.find("\x1b[4;12f\x1b[1;32;45mWelcome To Kelvar Trivia"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[4;59f\x1b[0;35;42mVersion 1.0"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[7;13f\x1b[1;32;45m1 = Kelvar Trivia"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[11;13f\x1b[1;32;45mH = HELP"), std::string::npos);
  EXPECT_NE(sent.find("[0006 screen]"), std::string::npos);
  EXPECT_NE(sent.find("[0005 screen]"), std::string::npos);
}

TEST_F(GameScreensTest, MenuAcceptsADigitOne) {
  PrepareRemoteVisit();
  Caller("\r1\r");
  EXPECT_FALSE(Visit(60));
  EXPECT_NE(machine.sent.find("[0002 screen]"), std::string::npos);
  EXPECT_NE(machine.sent.find("Question 1?"), std::string::npos);
}

TEST_F(GameScreensTest, GameEndCopiesBulletinsAndExits) {
  std::filesystem::create_directory(dir + "/bulletins");
  PrepareRemoteVisit();
  Caller("\rE\r\r\r");
  EXPECT_TRUE(Visit());
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(Exists("QUIZMO1.BUL"));
  EXPECT_EQ(ReadFile("bulletins/QUIZMO1G.BLT"), ReadFile("QUIZMO1G.BLT"));
  EXPECT_EQ(ReadFile("bulletins/PLAIN.BLT"), ReadFile("QUIZMO1.BLT"));
  std::string text = WithoutSequences(machine.sent);
  EXPECT_NE(text.find("Would you like to see the Top Ten List? [Y/n] > "), std::string::npos);
  EXPECT_NE(text.find("KELVAR TRIVIA  Top Ten Scores"), std::string::npos);
  EXPECT_EQ(text.find("file(s) copied"), std::string::npos);
}

TEST_F(GameScreensTest, ACopyOntoALinkedBulletinWritesThroughTheLink) {
  namespace fs = std::filesystem;
  fs::create_directories(dir + "/bulletins");
  fs::create_directories(dir + "/bbs/gen");
  WriteFile("bbs/gen/BLT7", "last month's list\r\n");
  fs::create_symlink("../bbs/gen/BLT7", dir + "/bulletins/PLAIN.BLT");
  PrepareRemoteVisit();
  Caller("\rE\r\r\r");
  EXPECT_TRUE(Visit());
  EXPECT_TRUE(fs::is_symlink(dir + "/bulletins/PLAIN.BLT"));
  EXPECT_EQ(ReadFile("bbs/gen/BLT7"), ReadFile("QUIZMO1.BLT"));
}

TEST_F(GameScreensTest, FailedCopyShowsOnTheLocalScreenOnly) {
  door.SetCommandTail("LOCAL");
  WriteFile("SYSOP.CFG", "\r\nNOSUCHDIR\\X\\Y.BLT\r\n\r\n\r\n\r\n");
  Sysop("\rE\rn");
  EXPECT_TRUE(Visit());
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(Exists("QUIZMO1G.BLT"));
  EXPECT_FALSE(Exists("NOSUCHDIR"));
}

TEST_F(GameScreensTest, ASysopConfigCutShortEndsInTheErrorTrap) {
  door.SetCommandTail("LOCAL");
  WriteFile("SYSOP.CFG", "BULLETINS\r\nBULLETINS\r\n");
  EXPECT_TRUE(Visit());
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(ReadFile("TESSEL.ERR").find("Tessel: ERROR #  62  in Line 10 "), std::string::npos);
}

struct SilentCallerCase {
  const char* what;
  std::string keys;   // typed a key each 0.01 seconds
  double typedAt;     // seconds after the visit began
  const char* shown;  // the screen the caller sits at
  double timedOutAt;
};

class SilentCallerTest : public GameScreensTest,
                         public testing::WithParamInterface<SilentCallerCase> {};

// The prompt asks again every two minutes; five minutes after the last key the caller is timed
// out all the same, and the drop file goes back to the BBS.
TEST_P(SilentCallerTest, IsTimedOutFiveMinutesAfterTheLastKey) {
  const SilentCallerCase& c = GetParam();
  PrepareRemoteVisit();
  AnswerTerminalProbes(machine);
  machine.CallerTypes(c.keys, c.typedAt);
  EXPECT_TRUE(Visit(3600));
  EXPECT_EQ(exitCode, 0);
  std::string text = WithoutSequences(machine.sent);
  size_t timeout = text.find("Keyboard timeout after 5.0 minutes . . .\a\r\n");
  size_t thanks = text.find("Thank you for using KELVAR TRIVIA");
  size_t reload = text.find("Please wait while The Test BBS reloads.");
  ASSERT_NE(timeout, std::string::npos);
  size_t screen = text.rfind(" screen]", timeout);
  ASSERT_NE(screen, std::string::npos);
  EXPECT_EQ(text.substr(screen - 5, 13), c.shown);
  EXPECT_LT(timeout, thanks);
  EXPECT_LT(thanks, reload);
  EXPECT_NE(reload, std::string::npos);
  // Delay(3), then the goodbye's hold.
  EXPECT_NEAR(machine.ElapsedSeconds(), c.timedOutAt + 3 * 18 * 0.0549254 + kGoodbyeHold, 0.01);
  EXPECT_NE(ReadFile("DOOR.SYS"), ReadFixture("dropfiles/door.sys"));
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, SilentCallerTest,
    testing::Values(SilentCallerCase{"at the main menu", "\r", 20, "[0009 screen]", 321},
                    SilentCallerCase{"at the question screen", "\r1\r", 80, "[0002 screen]", 381}),
    [](const testing::TestParamInfo<SilentCallerCase>& instance) {
      std::string name;
      for (char ch : std::string(instance.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

namespace {

// Sets a file's modification time to that moment of December 1994 (or November for day 0 or
// less), as the system clock would have left it.
void SetWrittenAt(const std::string& path, int day, int hour, int minute = 0) {
  namespace fs = std::filesystem;
  std::tm when{};
  when.tm_year = 94;
  when.tm_mon = 11;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_isdst = -1;
  auto stamp = fs::file_time_type::clock::now() +
               std::chrono::seconds(std::mktime(&when) - std::time(nullptr));
  fs::last_write_time(path, stamp);
}

}  // namespace

TEST_F(GameScreensTest, MonthlyResetDeletesOnlyLastMonthsPlayersFile) {
  struct Case {
    const char* what;
    const char* recorded;  // PLAYERS.MON, nullptr for none
    int day;
    int writtenDaysBefore;  // before the visit's date
    bool deleted;
  };
  const Case cases[] = {
      {"no record: written last month, visited on the 1st", nullptr, 1, 1, true},
      {"no record: written last month, first visit on the 5th", nullptr, 5, 10, true},
      {"no record: written earlier on the 1st", nullptr, 1, 0, false},
      {"no record: written this month", nullptr, 21, 3, false},
      {"a record that does not read as a month", "12/94\r\n", 21, 3, false},
      {"recorded last month, written this month", "11-1994\r\n", 1, 0, true},
      {"recorded in another year", "12-1993\r\n", 21, 3, true},
      {"recorded this month", "12-1994\r\n", 21, 30, false},
  };
  for (const Case& c : cases) {
    Door session(machine, Setup());
    Trivia game{session};
    session.SetCommandTail("LOCAL");
    machine.SetNow(1994, 12, c.day, 10, 0, 0);
    WriteFile("PLAYERS.DAT", std::string(64, 'x'));
    SetWrittenAt(dir + "/PLAYERS.DAT", c.day - c.writtenDaysBefore, 9);
    std::filesystem::remove(dir + "/PLAYERS.MON");
    if (c.recorded != nullptr) WriteFile("PLAYERS.MON", c.recorded);
    EXPECT_FALSE(Visit(game, 30)) << c.what;
    EXPECT_EQ(!Exists("PLAYERS.DAT"), c.deleted) << c.what;
    EXPECT_EQ(ReadFile("PLAYERS.MON"), "12-1994\r\n") << c.what;
  }
}

// A visit begun on the last evening of November saves after midnight, so the players file looks
// written in December; the next start, on December 1st, still clears November's scores.
TEST_F(GameScreensTest, AVisitAcrossTheMonthsMidnightIsClearedAtTheNextStart) {
  machine.SetNow(1994, 11, 30, 23, 58, 0);
  PrepareRemoteVisit();
  AnswerTerminalProbes(machine);
  machine.CallerTypes("\r1\rA\r", 10);
  machine.CallerTypes("Q\rE\rn", 200);  // 00:01:20 on December 1st
  EXPECT_TRUE(Visit(600));
  EXPECT_EQ(ReadFile("PLAYERS.MON"), "11-1994\r\n");
  ASSERT_EQ(ReadFile("PLAYERS.DAT").substr(30, 3), "2  ");
  EXPECT_EQ(ReadFile("PLAYERS.DAT").substr(54, 10), "12-01-1994");
  SetWrittenAt(dir + "/PLAYERS.DAT", 1, 0, 1);

  Door nextDoor(machine, Setup());
  Trivia next{nextDoor};
  nextDoor.SetCommandTail("LOCAL");
  machine.SetNow(1994, 12, 1, 10, 0, 0);
  EXPECT_FALSE(Visit(next, 30));
  EXPECT_FALSE(Exists("PLAYERS.DAT"));
  EXPECT_EQ(ReadFile("PLAYERS.MON"), "12-1994\r\n");
}

// A month record that cannot be read or written does not stop the start; the date rule decides.
TEST_F(GameScreensTest, AnUnusableMonthRecordFallsBackToTheDateRule) {
  door.SetCommandTail("LOCAL");
  machine.SetNow(1994, 12, 21, 10, 0, 0);
  WriteFile("PLAYERS.DAT", std::string(64, 'x'));
  SetWrittenAt(dir + "/PLAYERS.DAT", 0, 9);
  std::filesystem::create_directory(dir + "/PLAYERS.MON");
  EXPECT_FALSE(Visit(30));
  EXPECT_FALSE(Exists("PLAYERS.DAT"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/PLAYERS.MON"));
  EXPECT_EQ(Row(1), "[QT01 screen]");
}

// The demo help, shown whole from the main menu on a cleared screen, stands in rows 1-22: its
// first line stays on row 1 and the Enter prompt below it scrolls neither the text nor the
// sysop's status rows.
TEST_F(GameScreensTest, TheDemoHelpFitsAboveThePromptAndTheStatusRows) {
  for (const char* screen : {"QT01", "0009", "HELP"}) {
    std::string name = std::string(screen) + ".DAT";
    std::ifstream in(std::string(KELVAR_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    WriteFile(name, bytes.str());
  }
  PrepareRemoteVisit();
  Caller("\rh\r");
  EXPECT_FALSE(Visit(60));
  EXPECT_NE(Row(1).find("KELVAR TRIVIA  HELP"), std::string::npos) << Row(1);
  EXPECT_EQ(Row(21), " Good luck!");
  EXPECT_EQ(Row(22), "");
  EXPECT_NE(Row(23).find("Press (ENTER) to Continue"), std::string::npos) << Row(23);
  EXPECT_NE(Row(24).find("JOHN SMITH"), std::string::npos) << Row(24);
}

// Row 23 is the door's on the demo screens where a caller waits: the Enter prompt and the
// notices of an idle caller or of time used up are written there.
TEST_F(GameScreensTest, TheDemoScreensLeaveRow23ToTheDoor) {
  ConnectRemoteCaller(door);
  for (const char* screen : {"QT01", "0009", "0002"}) {
    std::string name = std::string(screen) + ".DAT";
    std::ifstream in(std::string(KELVAR_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    WriteFile(name, bytes.str());
    door.ClearScreen(0);
    door.ShowFile(name);
    EXPECT_NE(Row(20), "") << name;
    EXPECT_EQ(Row(23), "") << name;
  }
}
