// The sysop's question tool, kelvar-questions, run as the sysop runs it: import refuses a question
// the question screen cannot show on its row and writes nothing; check reports one in a file made
// elsewhere; build makes the same file from the same packs and seed, and the door plays it, also
// while build replaces it during a visit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs kelvar-questions with the arguments (no blanks in them) in dir.
ToolRun RunTool(const std::string& dir, const std::string& args) {
  std::string cmd = "cd " + dir + " && " + KELVAR_BINARY_DIR + "/kelvar-questions " + args +
                    " >out.txt 2>err.txt";
  ToolRun run;
  int status = std::system(cmd.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(dir + "/out.txt");
  run.err = Slurp(dir + "/err.txt");
  return run;
}

// The three packs of a pool, 20 questions each, in the three formats; the text pack repeats one
// question of the JSON pack.
void WritePool(const std::string& dir) {
  std::string json = R"({"response_code":0,"results":[)";
  for (int i = 1; i <= 20; ++i)
    json += std::string(i > 1 ? "," : "") + R"({"type":"multiple","difficulty":"easy",)" +
            R"("category":"Science &amp; Nature","question":"Json question )" + std::to_string(i) +
            R"(?","correct_answer":"Right","incorrect_answers":["Wrong 1","Wrong 2","Wrong 3"]})";
  std::ofstream(dir + "/otdb.json") << json << "]}";
  std::ofstream csv(dir + "/sheet.csv");
  csv << "question,A,B,C,D,correct,category\r\n";
  for (int i = 1; i <= 20; ++i)
    csv << "\"Csv question " << i << ", quoted?\",a,b,c,d,"
        << "ABCD"[i % 4] << ",Fun\r\n";
  std::ofstream text(dir + "/own.txt");
  for (int i = 1; i <= 19; ++i)
    text << "# category: Own\nquestion: Text question " << i << "?\nA: a\nB: b\nC: c\nD: d\n"
         << "correct: "
         << "ABCD"[i % 4] << "\n\n";
  text << "question: JSON QUESTION 7?\nA: a\nB: b\nC: c\nD: d\ncorrect: A\n";
}

struct Shown {
  std::string number, question;
  char letter;
};

std::vector<Shown> Records(const std::string& path) {
  std::string bytes = Slurp(path);
  std::vector<Shown> records;
  auto trim = [](std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' '));
    return s;
  };
  for (size_t at = 0; at + 184 <= bytes.size(); at += 184)
    records.push_back({trim(bytes.substr(at, 3)), trim(bytes.substr(at + 3, 80)), bytes[at + 183]});
  return records;
}

const char kBuild[] = "build otdb.json sheet.csv own.txt -o KELVAR.DAT --max 25 --seed ";

std::string Question(const std::string& text) {
  return "number: 1\nquestion: " + text + "\nA: a\nB: b\nC: c\nD: d\ncorrect: A\n";
}

}  // namespace

TEST(QuestionTool, AQuestionLongerThanItsRowIsRefused) {
  std::string dir = MakeTemporaryDirectory("kelvar-tool");
  std::ofstream(dir + "/long.txt") << "# one question\n" << Question(std::string(80, 'Q'));
  std::ofstream(dir + "/fits.txt") << Question(std::string(79, 'Q'));

  ToolRun refused = RunTool(dir, "import long.txt KELVAR.DAT");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("long.txt:3: question is 80 characters long, the limit is 79"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(dir + "/KELVAR.DAT"));

  ToolRun imported = RunTool(dir, "import fits.txt KELVAR.DAT");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(RunTool(dir, "check KELVAR.DAT").status, 0);

  // A file made elsewhere, with the whole 80-character field filled.
  std::string record = Slurp(dir + "/KELVAR.DAT");
  ASSERT_EQ(record.size(), 184u);
  record[3 + 79] = 'Q';
  std::ofstream(dir + "/OLD.DAT", std::ios::binary) << record;
  ToolRun checked = RunTool(dir, "check OLD.DAT");
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("OLD.DAT: record 1 (number \"1\"): the question is 80 characters "
                             "long, the limit is 79"),
            std::string::npos)
      << checked.out;
  fs::remove_all(dir);
}

TEST(QuestionTool, BuildFromThreePacksGivesTheSameFileForTheSameSeed) {
  std::string dir = MakeTemporaryDirectory("kelvar-tool");
  WritePool(dir);
  ToolRun first = RunTool(dir, std::string(kBuild) + "2027-01");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("otdb.json: 20 imported, 0 skipped"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("KELVAR.DAT: 25 questions written, chosen from a pool of 59 (seed "
                           "2027-01; 1 dropped as repeating a question of an earlier pack)"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.err.find("own.txt: line 153 dropped: the same question as otdb.json question 7"),
            std::string::npos)
      << first.err;
  std::string bytes = Slurp(dir + "/KELVAR.DAT");
  std::vector<Shown> records = Records(dir + "/KELVAR.DAT");
  ASSERT_EQ(records.size(), 25u);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].number, std::to_string(i + 1));
  EXPECT_EQ(RunTool(dir, "check KELVAR.DAT").status, 0);

  EXPECT_EQ(RunTool(dir, std::string(kBuild) + "2027-01").status, 0);
  EXPECT_EQ(Slurp(dir + "/KELVAR.DAT"), bytes);
  EXPECT_EQ(RunTool(dir, std::string(kBuild) + "2027-02").status, 0);
  EXPECT_NE(Slurp(dir + "/KELVAR.DAT"), bytes);

  // A wrong command line.
  EXPECT_EQ(RunTool(dir, "build otdb.json -o X.DAT --max 1000").status, 2);
  EXPECT_EQ(RunTool(dir, "build otdb.json").status, 2);
  fs::remove_all(dir);
}

namespace {

// Answers the question on screen with the letter and waits for the next one; true when the door
// said CORRECT.
bool AnswerAndWaitForNext(PtyDoor& door, char letter, bool& correct) {
  size_t from = door.raw.size();
  door.Send(std::string(1, letter) + "\r");
  if (!WaitForBytesAfter(door, from, "YOUR ANSWER", 10000)) return false;
  std::string after = door.raw.substr(from);
  correct = after.find("CORRECT") != std::string::npos && after.find("WRONG") == std::string::npos;
  return true;
}

}  // namespace

// Every lookup opens the file afresh and takes question and letter from one record; build puts
// the new file in place with one rename. The question on screen is judged by the letter it came
// with, and the next one comes from the new file.
TEST(QuestionTool, AVisitGoesOnWhileBuildReplacesTheQuestionFile) {
  std::string dir = MakeDemoDoorDir();
  WritePool(dir);
  WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
  ASSERT_EQ(RunTool(dir, std::string(kBuild) + "2027-01").status, 0);
  std::vector<Shown> before = Records(dir + "/KELVAR.DAT");
  // A seed whose file gives question 2 another letter and question 3 another text.
  std::string seed;
  std::vector<Shown> after;
  for (int n = 2; n < 60 && seed.empty(); ++n) {
    std::string candidate = "2027-" + std::to_string(n);
    ASSERT_EQ(
        RunTool(dir, "build otdb.json sheet.csv own.txt -o NEXT.DAT --max 25 --seed " + candidate)
            .status,
        0);
    after = Records(dir + "/NEXT.DAT");
    if (after[1].letter != before[1].letter && after[2].question != before[2].question)
      seed = candidate;
  }
  ASSERT_FALSE(seed.empty());

  PtyDoor door;
  door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir);
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  door.Send("1\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000)) << door.ScreenText();
  EXPECT_NE(door.Row(4).find(before[0].question), std::string::npos) << door.ScreenText();
  bool correct = false;
  ASSERT_TRUE(AnswerAndWaitForNext(door, before[0].letter, correct)) << door.ScreenText();
  EXPECT_TRUE(correct);
  ASSERT_NE(door.Row(4).find(before[1].question), std::string::npos) << door.ScreenText();

  // Question 2 of the old file is on screen when build replaces the file.
  ToolRun rebuilt = RunTool(dir, std::string(kBuild) + seed);
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  ASSERT_EQ(Slurp(dir + "/KELVAR.DAT"), Slurp(dir + "/NEXT.DAT"));
  ASSERT_TRUE(AnswerAndWaitForNext(door, before[1].letter, correct)) << door.ScreenText();
  EXPECT_TRUE(correct) << "the answer to the question shown was judged by another file";
  EXPECT_NE(door.Row(4).find(after[2].question), std::string::npos) << door.ScreenText();
  ASSERT_TRUE(AnswerAndWaitForNext(door, after[2].letter, correct)) << door.ScreenText();
  EXPECT_TRUE(correct);

  door.Send("E\r");
  ASSERT_TRUE(door.WaitForText("Top Ten List?", 15000)) << door.ScreenText();
  door.Send("n");
  ASSERT_TRUE(door.WaitForText("Thank you for using", 5000)) << door.ScreenText();
  EXPECT_EQ(door.WaitExit(10000), 0);
  std::vector<PlayerRow> players;
  ASSERT_EQ(ReadPlayersFile(dir + "/PLAYERS.DAT", players), "");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].score, 30);
  EXPECT_EQ(LeftBehind(dir), "");
  fs::remove_all(dir);
}
