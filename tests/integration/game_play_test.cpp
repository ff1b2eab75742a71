#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/text_helpers.h"
#include "core/text_screen.h"
#include "game/player_file.h"
#include "support/game_visit.h"

namespace {

const std::string kTopTenOfThree =
    "QUIZMO1.BLT\r\n500,John Smith\r\n200,Ann\r\n" + std::string() +
    "0,NO NAME\r\n0,NO NAME\r\n0,NO NAME\r\n0,NO NAME\r\n0,NO NAME\r\n0,NO NAME\r\n0,NO NAME\r\n"
    "0,NO NAME\r\n";

class GamePlayTest : public ThreeQuestionVisitTest {
 protected:
  PlayerRecord Stored(long slot = 1) {
    std::string bytes = ReadFile("PLAYERS.DAT");
    size_t at = static_cast<size_t>(slot - 1) * kPlayerRecordLength;
    if (bytes.size() < at + kPlayerRecordLength) return {};
    return DecodePlayerRecord(std::string_view(bytes).substr(at, kPlayerRecordLength));
  }
  // What followed the last question screen sent.
  std::string LastQuestionScreen() {
    return machine.sent.substr(machine.sent.rfind("[0002 screen]"));
  }
  void ExpectNoQuestions(const std::string& logged) {
    EXPECT_FALSE(Play("1\r\r", 120));
    EXPECT_NE(machine.sent.find("Sorry, no questions are available right now."), std::string::npos);
    EXPECT_EQ(CountOf(machine.sent, "[0009 screen]"), 2u);
    EXPECT_EQ(CountOf(machine.sent, "[0002 screen]"), 0u);
    EXPECT_EQ(ReadFile("TESSEL.ERR").substr(0, logged.size()), logged);
  }
};

}  // namespace

TEST_F(GamePlayTest, CorrectAndWrongAnswers) {
  EXPECT_FALSE(Play("1\rA\rA\r"));
  std::string sent = machine.sent;
  EXPECT_NE(sent.find("\x1b[19;51f\x1b[1;33;40m\x1b[5;33;40mCORRECT \x1b[0m\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find("\x1b[19;51f\x1b[1;33;40m\x1b[5;33;40mWRONG\x1b[0m\a"), std::string::npos);
  EXPECT_EQ(CountOf(sent, "CORRECT "), 1u);
  std::string screen = LastQuestionScreen();
  EXPECT_NE(screen.find("\x1b[19;17f\x1b[1;37;40m10\x1b[0m"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[4;2f\x1b[1;35;40mQuestion 3?"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[21;4f\x1b[1;36;40mYOUR ANSWER =====> "), std::string::npos);
  EXPECT_EQ(ScreenRow(4).substr(1, 11), "Question 3?");
  EXPECT_EQ(door.terminal.screen.At(4, 2).attr, 13);
  EXPECT_EQ(ScreenRow(8).substr(5, 12), "A. Answer 3a");
  EXPECT_EQ(ScreenRow(19).substr(4, 15), "Your Score  10 ");
  EXPECT_EQ(ReadFile("PLAYERS.DAT"), "");
}

TEST_F(GamePlayTest, AnswerKeysAreOneLetterInEitherCase) {
  EXPECT_FALSE(Play("1\r a\rab\r\ra\r"));
  EXPECT_EQ(CountOf(machine.sent, "CORRECT "), 1u);
  EXPECT_EQ(CountOf(machine.sent, "[0002 screen]"), 2u);
}

TEST_F(GamePlayTest, QuitSavesAndTheNextGameContinuesAtTheSameQuestion) {
  EXPECT_FALSE(Play("1\rA\rQ\r1\r"));
  PlayerRecord record = Stored();
  EXPECT_EQ(record.name, PadRight("JOHN SMITH", 30));
  EXPECT_EQ(record.questionNumber, "2  ");
  EXPECT_EQ(record.score, PadRight("10", 9));
  EXPECT_EQ(record.spare1 + record.spare2 + record.spare3 + record.spare4, "1  1  1  1  ");
  EXPECT_EQ(record.lastPlayed, "12-21-1994");
  EXPECT_EQ(CountOf(machine.sent, "[0009 screen]"), 2u);
  std::string screen = LastQuestionScreen();
  EXPECT_NE(screen.find("Question 2?"), std::string::npos);
  EXPECT_NE(screen.find("10"), std::string::npos);
}

TEST_F(GamePlayTest, RedrawViewTopTenAndHelpKeepTheQuestion) {
  WriteFile("QUIZMO1.BUL", kTopTenOfThree);
  WriteFile("HELP.DAT", ReadFixture("screens/help30.txt"));
  // R redraws; V enters the score 0 (lower than the caller's 500) and shows the list; H pages help.
  EXPECT_FALSE(Play("1\rR\rV\r\r\rH\r\r\r"));
  std::string sent = machine.sent;
  EXPECT_EQ(CountOf(sent, "[0002 screen]"), 4u);
  EXPECT_EQ(CountOf(sent, "Question 1?"), 4u);
  EXPECT_EQ(CountOf(sent, "Question 2?"), 0u);
  std::string data = ReadFile("QUIZMO1.BUL");
  EXPECT_NE(data.find("\r\n 200 ,Ann\r\n 0 ,John Smith\r\n"), std::string::npos);
  std::string text = WithoutSequences(sent);
  EXPECT_NE(text.find("KELVAR TRIVIA  Top Ten Scores"), std::string::npos);
  EXPECT_EQ(text.find("Would you like to see the Top Ten List?"), std::string::npos);
  EXPECT_NE(text.find("Help line 30"), std::string::npos);
  EXPECT_EQ(ReadFile("PLAYERS.DAT"), "");
}

// A help file that fills its page exactly ends with the caller's own Enter prompt, on the
// help still on screen; the answer typed after it reaches the question.
TEST_F(GamePlayTest, HelpOfExactlyOnePageAsksForEnterOnceAndLosesNoKey) {
  WriteFile("HELP.DAT", ReadFixture("screens/help21.txt"));
  EXPECT_FALSE(Play("1\rH\r\rA\r"));
  std::string sent = machine.sent;
  EXPECT_EQ(CountOf(sent, "to Continue or (E) to Exit"), 0u);
  size_t last = sent.find("Help line 21");
  ASSERT_NE(last, std::string::npos);
  size_t prompt = sent.find("to Continue", last);
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_EQ(sent.substr(last, prompt - last).find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(CountOf(sent, "CORRECT "), 1u);
  EXPECT_NE(LastQuestionScreen().find("Question 2?"), std::string::npos);
}

// A caller whose terminal shows no ANSI gets no escape byte, screen files and help included, and
// each answer on a line with its letter.
TEST_F(GamePlayTest, APlainCallerGetsEachAnswerWithItsLetter) {
  // Line 20 of the drop file: no graphics.
  std::string doorSys = ReadFixture("dropfiles/door.sys");
  size_t line20 = 0;
  for (int line = 1; line < 20; ++line) line20 = doorSys.find("\r\n", line20) + 2;
  doorSys.replace(line20, doorSys.find("\r\n", line20) - line20, "NG");
  WriteFile("DOOR.SYS", doorSys);
  WriteFile("0002.DAT", "\x1b[0m\x1b[1;1H\x1b[0;1;33;44m[0002 screen]\x1b[0m\x1a");
  WriteFile("HELP.DAT", "\x1b[0;1;33;40mHelp line 1\r\n\x1b[0;37;40mHelp line 2\x1b[0m\r\n");
  // The terminal answers neither probe; the caller types once both are over.
  machine.CallerTypes("\r1\rH\r\r", 6);
  machine.limitSeconds = 100;
  EXPECT_FALSE(RunsToItsEnd([&] { exitCode = Run([&] { trivia.Run(); }); }));
  std::string sent = machine.sent;
  size_t probe = sent.rfind("\x1b[6n");
  ASSERT_NE(probe, std::string::npos);
  EXPECT_EQ(sent.find('\x1b', probe + 4), std::string::npos) << sent.substr(probe + 4);
  EXPECT_NE(sent.find(std::string("Help line 1\0\r\nHelp line 2\0\r\n", 28)), std::string::npos);
  EXPECT_EQ(LastQuestionScreen(),
            "[0002 screen]Your Score\r\n0\r\nSTATUS:\r\nQuestion 1?\r\nA. Answer 1a\r\n"
            "B. Answer 1b\r\nC. Answer 1c\r\nD. Answer 1d\r\nYOUR ANSWER =====> ");
}

TEST_F(GamePlayTest, ExitFromAGameSavesEntersTheTopTenAndLeaves) {
  EXPECT_TRUE(Play("1\rA\rB\rE\r\r\r"));
  EXPECT_EQ(exitCode, 0);
  // The ordinary end throws nothing (the process's first exception costs the unwinder's tables).
  EXPECT_TRUE(runReturned);
  EXPECT_EQ(Stored().questionNumber, "3  ");
  EXPECT_EQ(Stored().score, PadRight("20", 9));
  EXPECT_NE(ReadFile("QUIZMO1.BUL").find("\r\n 20 ,John Smith\r\n"), std::string::npos);
  EXPECT_NE(ReadFile("QUIZMO1.BLT").find(" 1. John Smith"), std::string::npos);
}

TEST_F(GamePlayTest, ExitAtTheMenuEntersTheStoredScore) {
  WriteFile("QUIZMO1.BUL", kTopTenOfThree);
  WriteFile("PLAYERS.DAT", EncodePlayerRecord({"John Smith", "2", "1", "1", "1", "1", "300", ""}));
  EXPECT_TRUE(Play("E\rn"));
  EXPECT_TRUE(runReturned);
  EXPECT_NE(ReadFile("QUIZMO1.BUL").find("\r\n 300 ,John Smith\r\n 200 ,Ann\r\n"),
            std::string::npos);
}

TEST_F(GamePlayTest, ExitAtTheMenuWithoutARecordLeavesTheListButRewritesIt) {
  WriteFile("QUIZMO1.BUL", kTopTenOfThree);
  EXPECT_TRUE(Play("E\rn"));
  EXPECT_NE(ReadFile("QUIZMO1.BUL").find("\r\n 500 ,John Smith\r\n 200 ,Ann\r\n"),
            std::string::npos);
  EXPECT_NE(ReadFile("QUIZMO1.BLT").find("Last updated on 12-21-1994 at 10:1"), std::string::npos);
  EXPECT_FALSE(Exists("PLAYERS.DAT"));
}

TEST_F(GamePlayTest, ScoreStopsAtItsCap) {
  WriteFile("PLAYERS.DAT",
            EncodePlayerRecord({"JOHN SMITH", "1", "1", "1", "1", "1", "999999985", ""}));
  EXPECT_FALSE(Play("1\rA\rB\rC\rQ\r"));
  EXPECT_EQ(Stored().score, "999999999");
  EXPECT_NE(LastQuestionScreen().find("999999999"), std::string::npos);
}

TEST_F(GamePlayTest, EmptyQuestionFileTellsTheCallerAndReturnsToTheMenu) {
  WriteFile("KELVAR.DAT", "");
  ExpectNoQuestions("Kelvar: no questions in KELVAR.DAT ON 12-21-1994 AT ");
}

TEST_F(GamePlayTest, QuestionFileWithoutQuestionOneTellsTheCallerAndReturnsToTheMenu) {
  WriteFile("KELVAR.DAT", QuestionFileBytes(3).substr(kQuestionRecordLength));
  ExpectNoQuestions("Kelvar: no question 1 in KELVAR.DAT ON 12-21-1994 AT ");
}

TEST_F(GamePlayTest, AQuestionFileThatCannotBeReadEndsInTheErrorTrap) {
  std::filesystem::remove(dir + "/KELVAR.DAT");
  std::filesystem::create_directory(dir + "/KELVAR.DAT");
  EXPECT_TRUE(Play("1\r"));
  EXPECT_EQ(exitCode, 1);
  std::string log = ReadFile("TESSEL.ERR");
  EXPECT_EQ(log.rfind("Tessel: ERROR #  75  in Line 30 ", 0), 0u) << log;
  EXPECT_EQ(log.find("Kelvar: no question file"), std::string::npos);
  EXPECT_EQ(machine.sent.find("Sorry, no questions are available right now."), std::string::npos);
}

TEST_F(GamePlayTest, DroppedLineSavesNothing) {
  machine.DropCarrier(60);
  EXPECT_TRUE(Play("1\rA\r"));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFile("PLAYERS.DAT"), "");
  EXPECT_FALSE(Exists("QUIZMO1.BUL"));
}
