// The sysop's question tool, kelvar-questions, run as the sysop runs it: import refuses a question
// the question screen cannot show on its row and writes nothing; check reports one in a file made
// elsewhere.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

std::string Question(const std::string& text) {
  return "number: 1\nquestion: " + text + "\nA: a\nB: b\nC: c\nD: d\ncorrect: A\n";
}

}  // namespace

TEST(QuestionTool, AQuestionLongerThanItsRowIsRefused) {
  char pattern[] = "/tmp/kelvar-tool-XXXXXX";
  std::string dir = mkdtemp(pattern);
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
