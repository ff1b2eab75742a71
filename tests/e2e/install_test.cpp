// The door as a sysop installs it: `cmake --install` of this build into a scratch root (DESTDIR,
// prefix /usr), `kelvar --init` from the installed template, a whole remote game with the
// installed binary, and the installed manual pages rendered by man.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

const char* const kTemplateFiles[] = {"QT01.DAT", "0009.DAT", "0002.DAT",  "HELP.DAT",
                                      "0006.DAT", "0005.DAT", "SYSOP.CFG", "KELVAR.DAT"};

// Runs a shell command; its exit status, with standard output and error in output.
int Shell(const std::string& command, std::string& output) {
  char pattern[] = "/tmp/kelvar-shell-XXXXXX";
  int fd = mkstemp(pattern);
  close(fd);
  int status = std::system((command + " >" + pattern + " 2>&1").c_str());
  output = ReadTextFile(pattern);
  unlink(pattern);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Installed : public ::testing::Test {
 protected:
  // One installation for the suite.
  static void SetUpTestSuite() {
    root = new std::string(MakeTemporaryDirectory("kelvar-install"));
    installLog = new std::string;
    installStatus = Shell(
        "DESTDIR=" + *root + " cmake --install " KELVAR_BINARY_DIR " --prefix /usr", *installLog);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root);
    delete root;
    delete installLog;
  }
  void SetUp() override {
    ASSERT_EQ(installStatus, 0) << *installLog;
    scratch = MakeTemporaryDirectory("kelvar-initdir");
  }
  void TearDown() override { fs::remove_all(scratch); }

  static std::string Usr(const std::string& path) { return *root + "/usr/" + path; }
  static std::string Kelvar() { return Usr("bin/kelvar"); }

  static std::string* root;
  static std::string* installLog;
  static int installStatus;
  std::string scratch;
};

std::string* Installed::root = nullptr;
std::string* Installed::installLog = nullptr;
int Installed::installStatus = -1;

}  // namespace

TEST_F(Installed, ProgramsPagesAndTheDoorDirectoryTemplate) {
  for (const char* path :
       {"bin/kelvar", "bin/kelvar-questions", "share/man/man6/kelvar.6.gz",
        "share/man/man1/kelvar-questions.1.gz", "share/doc/kelvar/SYSOP.md",
        "share/doc/kelvar/copyright", "share/kelvar/questions.txt", "share/kelvar/door/bulletins"})
    EXPECT_TRUE(fs::exists(Usr(path))) << path;
  for (const char* name : kTemplateFiles)
    EXPECT_TRUE(fs::is_regular_file(Usr("share/kelvar/door/") + name)) << name;
  // KELVAR.DAT is the question source built: every question can be asked.
  std::string output;
  EXPECT_EQ(
      Shell(Usr("bin/kelvar-questions") + " check " + Usr("share/kelvar/door/KELVAR.DAT"), output),
      0)
      << output;
  EXPECT_EQ(Shell(Kelvar() + " --version", output), 0);
  EXPECT_EQ(output.rfind("kelvar 1.0.0", 0), 0u) << output;
  // --help points at the guide installed beside this program, wherever that is.
  ASSERT_EQ(Shell(Kelvar() + " --help", output), 0) << output;
  EXPECT_NE(output.find("See kelvar(6) and " + Usr("share/doc/kelvar/SYSOP.md") + "."),
            std::string::npos)
      << output;
  // The examples: a DOOR.CFG for each BBS and the log rotation.
  for (const char* example : {"wwiv/DOOR.CFG", "enigma/DOOR.CFG", "logrotate/kelvar"})
    EXPECT_TRUE(fs::is_regular_file(Usr("share/doc/kelvar/examples/") + example)) << example;
}

TEST_F(Installed, InitLaysOutANewDoorDirectoryAndNeverReplacesAFile) {
  // Into a directory that is not there yet.
  std::string fresh = scratch + "/doors/kelvar";
  std::string output;
  ASSERT_EQ(Shell(Kelvar() + " --init " + fresh, output), 0) << output;
  for (const char* name : kTemplateFiles)
    EXPECT_EQ(ReadTextFile(fresh + "/" + name), ReadTextFile(Usr("share/kelvar/door/") + name))
        << name;
  EXPECT_TRUE(fs::is_directory(fresh + "/bulletins"));
  EXPECT_NE(output.find("Next steps:"), std::string::npos) << output;
  EXPECT_NE(output.find(fresh + "/DOOR.CFG"), std::string::npos) << output;

  // Into one that has files of its own: they stay as they are, the rest is added.
  std::string used = scratch + "/used";
  fs::create_directory(used);
  WriteTextFile(used + "/SYSOP.CFG", "/bbs/gen/BLT7G\r\n/bbs/gen/BLT7\r\n\r\n\r\n\r\n");
  WriteTextFile(used + "/KELVAR.DAT", "the sysop's own questions");
  WriteTextFile(used + "/PLAYERS.DAT", "this month's players");
  fs::create_symlink(used + "/nowhere", used + "/HELP.DAT");
  ASSERT_EQ(Shell(Kelvar() + " --init " + used, output), 0) << output;
  EXPECT_EQ(ReadTextFile(used + "/SYSOP.CFG"), "/bbs/gen/BLT7G\r\n/bbs/gen/BLT7\r\n\r\n\r\n\r\n");
  EXPECT_EQ(ReadTextFile(used + "/KELVAR.DAT"), "the sysop's own questions");
  EXPECT_EQ(ReadTextFile(used + "/PLAYERS.DAT"), "this month's players");
  EXPECT_TRUE(fs::is_symlink(used + "/HELP.DAT"));
  EXPECT_FALSE(fs::exists(used + "/nowhere")) << "a link is never written through";
  EXPECT_EQ(ReadTextFile(used + "/QT01.DAT"), ReadTextFile(Usr("share/kelvar/door/QT01.DAT")));
  EXPECT_NE(output.find("SYSOP.CFG     kept: already there, left as it was"), std::string::npos)
      << output;
  EXPECT_NE(output.find("QT01.DAT      laid out"), std::string::npos) << output;
}

TEST_F(Installed, TheInstalledDoorPlaysARemoteGameInADirectoryMadeByInit) {
  std::vector<char> letters = CorrectLetters();
  ASSERT_FALSE(letters.empty());
  std::string dir = scratch + "/kelvar";
  std::string output;
  ASSERT_EQ(Shell(Kelvar() + " --init " + dir, output), 0) << output;
  WriteTextFile(dir + "/DOOR.CFG", "\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  WriteTextFile(dir + "/door.sys", SampleDoorSys());

  PtyDoor door;
  door.Start(Kelvar(), {"DOOR.CFG", "--dropfile", dir + "/door.sys", "--node", "3", "/FD"}, dir);
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  ASSERT_NO_FATAL_FAILURE(PlayOneRightAnswerAndLeave(door, letters[0]));

  std::vector<PlayerRow> players;
  ASSERT_EQ(ReadPlayersFile(dir + "/PLAYERS.DAT", players), "");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].score, 10);
  // The bulletins went where the template's SYSOP.CFG sends them.
  EXPECT_TRUE(fs::exists(dir + "/bulletins/QUIZMO1G.BLT"));
  EXPECT_TRUE(fs::exists(dir + "/bulletins/QUIZMO1.BLT"));
  EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
}

TEST_F(Installed, TheManualPagesRenderWithoutWarnings) {
  for (const char* page : {"share/man/man6/kelvar.6.gz", "share/man/man1/kelvar-questions.1.gz"}) {
    SCOPED_TRACE(page);
    std::string rendered, warnings;
    std::string man = "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + Usr(page);
    ASSERT_EQ(Shell("(" + man + " 2>/dev/null)", rendered), 0) << rendered;
    EXPECT_NE(rendered.find("NAME"), std::string::npos) << rendered;
    EXPECT_NE(rendered.find("SYNOPSIS"), std::string::npos) << rendered;
    EXPECT_EQ(Shell("(" + man + " >/dev/null)", warnings), 0);
    EXPECT_EQ(warnings, "");
  }
}
