// `kelvar --init DIR --bbs NAME` for each BBS: the DOOR.CFG it writes (and keeps when one is
// there), then the entry it prints run as that BBS runs it — the printed --check line first, then
// the command line with the BBS's specifiers filled in, in the directory the BBS starts doors in,
// with the drop file the BBS writes — and a game played to the goodbye. Every file the door keeps
// lands in the door directory and none in the directory it was started in.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// The descriptor a socket BBS hands the caller's socket over as.
constexpr int kSocketHandle = 100;

int Shell(const std::string& command, std::string& output) {
  char pattern[] = "/tmp/kelvar-shell-XXXXXX";
  int fd = mkstemp(pattern);
  close(fd);
  int status = std::system((command + " >" + pattern + " 2>&1 </dev/null").c_str());
  output = ReadTextFile(pattern);
  unlink(pattern);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start);
}

// How the entry names what the BBS runs.
enum class Entry {
  kCommandLine,  // a line holding the program and DOOR.CFG
  kScript,       // a script to save, run with the node as its argument
  kHjson,        // ENiGMA's cmd: and args: [ … ]
};

struct Row {
  std::string bbs;
  std::string dropFileLine;  // the DOOR.CFG line 1 --init writes
  Entry entry;
  bool socket;       // the caller's socket on kSocketHandle, else a pty on standard I/O
  int commType;      // DOOR32.SYS line 1
  int handle;        // DOOR32.SYS line 2
  bool startInDoor;  // the BBS starts doors in the door directory, else in its own
};

class BbsSetup : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    scratch = MakeTemporaryDirectory("kelvar-bbs");
    doorDir = scratch + "/doors/kelvar";
    bbsRoot = scratch + "/bbs";
    fs::create_directories(bbsRoot + "/node1");
  }
  void TearDown() override { fs::remove_all(scratch); }

  // What the BBS runs, from the printed entry, with its specifiers filled in for node 1.
  std::vector<std::string> BbsCommand(const Row& row, const std::string& printed) {
    std::string program = KelvarBinary();
    std::vector<std::string> lines = Lines(printed);
    std::string command;
    if (row.entry == Entry::kScript) {
      // The printed commands that save the script, run as the sysop pastes them.
      std::string script;
      for (const std::string& line : lines) {
        std::string bare = Trimmed(line);
        if (bare.rfind("printf ", 0) != 0 && bare.rfind("chmod +x ", 0) != 0) continue;
        std::string output;
        EXPECT_EQ(Shell("{ " + bare + "; }", output), 0) << bare << "\n" << output;
        if (bare.rfind("chmod +x ", 0) == 0) script = bare.substr(9);
      }
      EXPECT_FALSE(script.empty()) << printed;
      return {script, "1"};
    }
    if (row.entry == Entry::kHjson) {
      std::vector<std::string> words;
      for (const std::string& line : lines) {
        std::string bare = Trimmed(line);
        if (bare.rfind("cmd: ", 0) == 0 && words.empty()) words.push_back(bare.substr(5));
        if (bare.rfind("args: [", 0) == 0 && words.size() == 1) {
          for (size_t at = bare.find('"'); at != std::string::npos;
               at = bare.find('"', bare.find('"', at + 1) + 1))
            words.push_back(bare.substr(at + 1, bare.find('"', at + 1) - at - 1));
        }
      }
      for (std::string& word : words)
        word = Replaced(Replaced(word, "{dropFilePath}", DropFile()), "{node}", "1");
      return words;
    }
    for (const std::string& line : lines) {
      size_t at = line.find(program + " DOOR.CFG");
      if (at == std::string::npos) continue;
      command = line.substr(at);
      break;
    }
    EXPECT_FALSE(command.empty()) << printed;
    if (!command.empty() && command.back() == '"') command.pop_back();
    // The specifiers of each BBS: the drop file, its folder, the node.
    command = Replaced(command, "%E", DropFile());
    command = Replaced(command, "%P", bbsRoot + "/node1");
    command = Replaced(command, "%N", "1");
    command = Replaced(command, "%#", "1");
    command = Replaced(command, "--node N", "--node 1");
    return Words(command);
  }

  std::string DropFile() const { return bbsRoot + "/node1/door32.sys"; }

  std::string scratch;
  std::string doorDir;
  std::string bbsRoot;
  PtyDoor door;
};

TEST_P(BbsSetup, InitWritesItsDoorCfgAndThePrintedEntryPlaysAGame) {
  const Row& row = GetParam();
  std::string printed;
  ASSERT_EQ(Shell(KelvarBinary() + " --init " + doorDir + " --bbs " + row.bbs, printed), 0)
      << printed;
  EXPECT_NE(printed.find("DOOR.CFG      written for "), std::string::npos) << printed;
  EXPECT_EQ(ReadTextFile(doorDir + "/DOOR.CFG"),
            row.dropFileLine + "\r\nMy BBS\r\nSam\r\nSysop\r\n");
  // The package's example for this BBS is the same file.
  EXPECT_EQ(ReadTextFile(KELVAR_SOURCE_DIR "/packaging/examples/" + row.bbs + "/DOOR.CFG"),
            ReadTextFile(doorDir + "/DOOR.CFG"));

  // The sysop's own DOOR.CFG is kept by a second --init: line 1 where this BBS writes node
  // %NODE%'s drop file.
  std::string edited = bbsRoot + "/node%NODE%/door32.sys\r\nMy BBS\r\nSam\r\nSysop\r\n";
  WriteTextFile(doorDir + "/DOOR.CFG", edited);
  std::string again;
  ASSERT_EQ(Shell(KelvarBinary() + " --init " + doorDir + " --bbs " + row.bbs, again), 0) << again;
  EXPECT_NE(again.find("DOOR.CFG      kept: already there"), std::string::npos) << again;
  EXPECT_EQ(ReadTextFile(doorDir + "/DOOR.CFG"), edited);

  std::string door32 = std::to_string(row.commType) + "\r\n" + std::to_string(row.handle) +
                       "\r\n38400\r\nTest BBS 1.0\r\n1\r\nJane Caller\r\nJane\r\n60\r\n60\r\n1\r\n"
                       "1\r\n";
  WriteTextFile(DropFile(), door32);

  // The printed check line, as the BBS's user (this one) runs it at a terminal.
  std::string checkLine;
  for (const std::string& line : Lines(printed))
    if (line.find("sudo -u bbs ") != std::string::npos)
      checkLine = line.substr(line.find("sudo -u bbs ") + 12);
  std::vector<std::string> check = Words(checkLine);
  ASSERT_GE(check.size(), 2u) << printed;
  PtyDoor checker;
  checker.Start(check[0], std::vector<std::string>(check.begin() + 1, check.end()), scratch);
  EXPECT_EQ(checker.WaitExit(5000), 0) << checkLine << "\n" << checker.ScreenText();

  std::vector<std::string> command = BbsCommand(row, printed);
  ASSERT_GE(command.size(), 2u);
  std::string start = row.startInDoor ? doorDir : bbsRoot;
  std::vector<std::string> args(command.begin() + 1, command.end());
  if (row.socket) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    door.telnet = true;
    door.StartOnSocket(command[0], args, start, ends[1], kSocketHandle, ends[0]);
  } else {
    door.Start(command[0], args, start);
  }
  std::vector<char> letters = CorrectLetters();
  ASSERT_FALSE(letters.empty());
  ASSERT_TRUE(door.WaitForText("My BBS", 15000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  ASSERT_NO_FATAL_FAILURE(PlayOneRightAnswerAndLeave(door, letters[0]));

  std::vector<PlayerRow> players;
  ASSERT_EQ(ReadPlayersFile(doorDir + "/PLAYERS.DAT", players), "");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].name, "Jane Caller");
  for (const char* kept : {"PLAYERS.MON", "QUIZMO1.BUL", "QUIZMO.LOG", "bulletins/QUIZMO1.BLT"})
    EXPECT_TRUE(fs::exists(doorDir + "/" + kept)) << kept;
  EXPECT_FALSE(fs::exists(doorDir + "/TESSEL.ERR")) << ReadTextFile(doorDir + "/TESSEL.ERR");
  if (!row.startInDoor) {
    std::vector<std::string> strays;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bbsRoot))
      if (entry.path() != DropFile() && entry.path() != bbsRoot + "/node1")
        strays.push_back(entry.path().string());
    EXPECT_TRUE(strays.empty()) << strays.front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachBbs, BbsSetup,
    ::testing::Values(
        Row{"synchronet", "/sbbs/node%NODE%/door32.sys", Entry::kCommandLine, false, 0, 0, true},
        Row{"mystic", "/mystic/temp%NODE%/door32.sys", Entry::kCommandLine, false, 2, 0, false},
        Row{"enigma", "/enigma-bbs/drop/node%NODE%/door32.sys", Entry::kHjson, false, 2, 0, false},
        Row{"wwiv", "/opt/wwiv/e/%NODE%/temp/door32.sys", Entry::kCommandLine, true, 2,
            kSocketHandle, false},
        Row{"magicka", "/bbs/magicka/node%NODE%/door32.sys", Entry::kScript, false, 2,
            kSocketHandle, false},
        Row{"envy", "/bbs/envy/temp/%NODE%/door32.sys", Entry::kScript, false, 0, kSocketHandle,
            false},
        Row{"maximus", "/var/max/node%NODE%/door32.sys", Entry::kCommandLine, true, 2,
            kSocketHandle, false},
        Row{"talisman", "/talisman/temp/%NODE%/door32.sys", Entry::kCommandLine, true, 2,
            kSocketHandle, false},
        Row{"generic", "/bbs/node%NODE%/door32.sys", Entry::kCommandLine, true, 2, kSocketHandle,
            false}),
    [](const ::testing::TestParamInfo<Row>& instance) { return instance.param.bbs; });

// A name --bbs does not know is refused with the names it knows, and the door directory is not
// made.
TEST(BbsSetupNames, AnUnknownBbsIsRefusedAndACheckThatFindsAProblemExitsWithOne) {
  std::string output;
  EXPECT_EQ(Shell(KelvarBinary() + " --init /tmp/kelvar-never-made --bbs renegade", output), 2);
  EXPECT_NE(output.find("--bbs renegade: one of synchronet, mystic, enigma, wwiv, magicka, envy, "
                        "maximus, talisman, generic"),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists("/tmp/kelvar-never-made"));
  // A check that finds a problem says so and exits with 1.
  EXPECT_EQ(
      Shell(KelvarBinary() + " --check DOOR.CFG --dir /tmp/kelvar-never-made --node 1", output), 1);
  EXPECT_NE(output.find("PROBLEM  door directory /tmp/kelvar-never-made (from --dir): no such "
                        "directory"),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists("/tmp/kelvar-never-made"));
}

}  // namespace
