/*
 * Checks how the door finds questions in KELVAR.DAT. LoadCurrentQuestion looks for the number in
 * trivia.state and AdvanceQuestion for the one after it; both fall back to question 1 and put the
 * number and text they found into the state. When there is no question 1 either, they return a
 * reason instead of searching on, and a file that is there but cannot be read raises a DosError.
 */
#include "game/question_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/process_end.h"
#include "game/question_record.h"
#include "game/trivia.h"
#include "support/door_test.h"

namespace {

// A question file whose records carry these number fields; each question's text names its record.
std::string QuestionFile(const std::vector<std::string>& numbers) {
  std::string bytes;
  for (size_t i = 0; i < numbers.size(); ++i)
    bytes += EncodeQuestionRecord(
        {numbers[i], "record " + std::to_string(i + 1), "a", "b", "c", "d", "A"});
  return bytes;
}

// Both ends are included; a start above the end gives an empty list.
std::vector<std::string> Range(int from, int to) {
  std::vector<std::string> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(std::to_string(n));
  return numbers;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class QuestionFileTest : public DoorTest {
 protected:
  Trivia trivia{door};
};

}  // namespace

TEST_F(QuestionFileTest, WalkGoesByNumber) {
  struct Case {
    const char* what;
    std::vector<std::string> numbers;
    int from;
    int expectedNumber;
    std::string expectedQuestion;
  };
  // The number field is compared as text without its blanks, so "  2" is question 2 but "002" is
  // not. The walk looks for the current number plus one and returns to 1 when that is not there:
  // after 50 with 51 absent, questions 52 to 60 are never reached. The field has three characters,
  // so nothing follows 999.
  const Case cases[] = {
      {"next number", Range(1, 50), 7, 8, "record 8"},
      {"after the last the walk starts again", Range(1, 50), 50, 1, "record 1"},
      {"a gap ends the walk", Join(Range(1, 50), Range(52, 60)), 50, 1, "record 1"},
      {"right-aligned number matches", {"1", "  2"}, 1, 2, "record 2"},
      {"leading zeros do not match", {"1", "002"}, 1, 1, "record 1"},
      {"the first of two duplicates", {"1", "2", "2"}, 1, 2, "record 2"},
      {"records stand in any order", {"3", "1", "2"}, 1, 2, "record 3"},
      {"1000 does not fit", Join(Range(1, 3), {"999"}), 999, 1, "record 1"},
      {"unparsable number counts as 0", {"5", "1"}, 0, 1, "record 2"},
  };
  for (const Case& c : cases) {
    WriteFile("KELVAR.DAT", QuestionFile(c.numbers));
    // A fresh state, so that a question left by the previous case cannot pass for this one's.
    trivia.state = GameState{};
    trivia.state.currentQuestion = c.from;
    EXPECT_EQ(trivia.AdvanceQuestion(), QuestionLookup::Found) << c.what;
    EXPECT_EQ(trivia.state.currentQuestion, c.expectedNumber) << c.what;
    EXPECT_EQ(trivia.state.question.substr(0, 8), c.expectedQuestion) << c.what;
  }
}

// Number 4 is not in the file and 0 never matches, so both load question 1. The partial record at
// the end is not taken for a question.
TEST_F(QuestionFileTest, LoadingFallsBackToQuestionOne) {
  WriteFile("KELVAR.DAT", QuestionFile({"1", " 2 ", "3"}) + "partial record");
  const std::pair<int, std::string> cases[] = {
      {2, "record 2"}, {3, "record 3"}, {4, "record 1"}, {0, "record 1"}};
  for (const auto& [stored, expected] : cases) {
    trivia.state = GameState{};
    trivia.state.currentQuestion = stored;
    EXPECT_EQ(trivia.LoadCurrentQuestion(), QuestionLookup::Found) << stored;
    EXPECT_EQ(trivia.state.question.substr(0, 8), expected) << stored;
  }
  // The last case stored 0, so this shows that the fallback changes the number in the state as
  // well as the text.
  EXPECT_EQ(trivia.state.currentQuestion, 1);
  EXPECT_EQ(trivia.state.answerA.substr(0, 1), "a");
  EXPECT_EQ(trivia.state.correctLetter, "A");
}

// The record has room for 80 characters although importing a source allows only 79, so existing
// files must load without losing the last one.
TEST_F(QuestionFileTest, AnEightyCharacterQuestionOfAnOlderFileStillPlays) {
  std::string question(80, 'Q');
  WriteFile("KELVAR.DAT", EncodeQuestionRecord({"1", question, "a", "b", "c", "d", "A"}));
  trivia.state = GameState{};
  trivia.state.currentQuestion = 1;
  EXPECT_EQ(trivia.LoadCurrentQuestion(), QuestionLookup::Found);
  EXPECT_EQ(trivia.state.question, question);
}

TEST_F(QuestionFileTest, NoQuestionOneIsReportedNotLoopedOn) {
  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    QuestionLookup expected;
    std::string logText;
  };
  // A file too short for one record counts as empty, not as damaged.
  const Case cases[] = {
      {"missing file", false, "", QuestionLookup::FileMissing, "no question file KELVAR.DAT"},
      {"empty file", true, "", QuestionLookup::FileEmpty, "no questions in KELVAR.DAT"},
      {"shorter than a record", true, "12 ", QuestionLookup::FileEmpty,
       "no questions in KELVAR.DAT"},
      {"no question 1", true, QuestionFile({"2", "3"}), QuestionLookup::NoQuestionOne,
       "no question 1 in KELVAR.DAT"},
  };
  machine.SetNow(1994, 12, 21, 10, 11, 12);
  for (const Case& c : cases) {
    // The previous case may have left a file behind; when there is none, the failed removal does
    // not matter.
    std::remove((dir + "/KELVAR.DAT").c_str());
    if (c.present) WriteFile("KELVAR.DAT", c.bytes);
    trivia.state = GameState{};
    trivia.state.currentQuestion = 5;
    EXPECT_EQ(trivia.AdvanceQuestion(), c.expected) << c.what;
    // Set again, so the second lookup starts from the same number whatever the first did to the
    // state.
    trivia.state.currentQuestion = 5;
    EXPECT_EQ(trivia.LoadCurrentQuestion(), c.expected) << c.what;
    EXPECT_EQ(NoQuestionsLogLine(c.expected, machine.Now()),
              "Kelvar: " + c.logText + " ON 12-21-1994 AT 10:11:12");
    // Looking for questions must not create the file.
    EXPECT_EQ(Exists("KELVAR.DAT"), c.present) << c.what;
  }
}

// Only a file that is not there at all is a missing question file; one that is there but cannot
// be opened or read is a failure with its own error number.
TEST_F(QuestionFileTest, AFileThatIsThereButCannotBeReadIsAFailure) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> lay;  // puts it in the door directory
    int error;                                    // 0: the lookup says FileMissing
  };
  // Opening a link to nowhere reports that no such file exists, so it counts as missing. Opening a
  // FIFO for reading normally waits for a writer, so the lookup must turn it away without waiting,
  // or the child would hang here.
  const Case cases[] = {
      {"a link that leads nowhere",
       [](const std::string& path) { fs::create_symlink("GONE.DAT", path); }, 0},
      {"a directory in its place", [](const std::string& path) { fs::create_directory(path); }, 75},
      {"a FIFO in its place", [](const std::string& path) { mkfifo(path.c_str(), 0644); }, 75},
      {"no permission to read it",
       [](const std::string& path) {
         // The temporary stream closes at the end of this statement, so the record is on disk
         // before the permissions go.
         std::ofstream(path) << QuestionFile({"1"});
         chmod(path.c_str(), 0);
       },
       70},
  };
  // The child's ordinary user must be able to pass through the directory, or each case would fail
  // on that instead of on the file.
  chmod(dir.c_str(), 0755);
  for (const Case& c : cases) {
    std::string path = dir + "/KELVAR.DAT";
    fs::remove_all(path);
    c.lay(path);
    // Root reads any file, so the lookup runs as an ordinary user in a child process.
    pid_t child = fork();
    if (child == 0) {
      // The group goes first, because once the user has changed there is no right left to change
      // the group. Exit code 1 means this step failed.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
      trivia.state = GameState{};
      trivia.state.currentQuestion = 1;
      try {
        // The child leaves through _exit, so it neither runs the remaining tests nor cleans up the
        // directory its parent still uses. Code 0 is FileMissing, 2 any other result, and a
        // DosError exits with its own number.
        _exit(trivia.LoadCurrentQuestion() == QuestionLookup::FileMissing ? 0 : 2);
      } catch (const DosError& error) {
        _exit(error.number);
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only a child that exited by itself has a status to compare; one ended by a signal has none.
    // The status keeps 8 bits, enough for 70 and 75.
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), c.error) << c.what;
  }
}
