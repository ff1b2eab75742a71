// The real binary and the directory it is started in: a door started with its standard
// descriptors closed, one started where there is no SYSOP.CFG, a FIFO in place of its visit log,
// and a door directory laid out under a umask that would let everybody write it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSocketHandle = 100;

// Every file under dir with its bytes (the monitor's sockets as their names alone).
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(dir);
    contents[name] = entry.is_regular_file() ? ReadTextFile(entry.path()) : "";
  }
  return contents;
}

struct DoorDirectory : ::testing::Test {
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "DOOR.SYS\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
    WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

}  // namespace

// Started with descriptors 0, 1 and 2 closed, the door opens them on /dev/null before anything
// else, so neither the monitor's socket nor a data file becomes standard output or error; the
// whole visit on an inherited socket writes nothing but the door's own files.
TEST_F(DoorDirectory, ClosedStandardDescriptorsAreOpenedOnDevNullFirst) {
  std::vector<char> letters = CorrectLetters();
  ASSERT_FALSE(letters.empty());
  const std::string door32 =
      "2\r\n" + std::to_string(kSocketHandle) +
      "\r\n38400\r\nSynchronet\r\n1\r\nJane Caller\r\nJane\r\n60\r\n60\r\n1\r\n1\r\n";
  WriteTextFile(dir + "/DOOR.CFG", "door32.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  WriteTextFile(dir + "/DOOR32.SYS", door32);
  fs::remove(dir + "/DOOR.SYS");
  std::map<std::string, std::string> before = Contents(dir);

  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  PtyDoor door;
  door.standardDescriptorsClosed = true;
  door.StartOnSocket(KelvarBinary(), {"DOOR.CFG"}, dir, ends[1], kSocketHandle, ends[0]);
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code error;
    fs::path opened =
        fs::read_symlink("/proc/" + std::to_string(door.pid) + "/fd/" + std::to_string(fd), error);
    EXPECT_EQ(opened, "/dev/null") << "descriptor " << fd << ": " << error.message();
  }
  // The headless door offers its monitor, on a descriptor of its own.
  EXPECT_TRUE(fs::is_directory(dir + "/.kelvar"));
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  ASSERT_NO_FATAL_FAILURE(PlayOneRightAnswerAndLeave(door, letters[0]));

  // Only the door's own files changed, each in its own form: no report text landed anywhere.
  std::map<std::string, std::string> after = Contents(dir);
  const std::vector<std::string> changed = {"PLAYERS.DAT",
                                            "PLAYERS.MON",
                                            "QUIZMO.LOG",
                                            "QUIZMO1.BUL",
                                            "QUIZMO1.BLT",
                                            "QUIZMO1G.BLT",
                                            "QUIZMO1.LCK",
                                            "bulletins",
                                            "bulletins/QUIZMO1.BLT",
                                            "bulletins/QUIZMO1G.BLT",
                                            ".kelvar"};
  for (const auto& [name, bytes] : after) {
    if (std::find(changed.begin(), changed.end(), name) != changed.end()) continue;
    ASSERT_TRUE(before.count(name) == 1) << "new: " << name;
    EXPECT_EQ(bytes, before[name]) << name;
  }
  EXPECT_EQ(after.count("TESSEL.ERR"), 0u);
  EXPECT_EQ(after["QUIZMO.LOG"].find("kelvar"), std::string::npos) << after["QUIZMO.LOG"];
  std::vector<PlayerRow> players;
  EXPECT_EQ(ReadPlayersFile(dir + "/PLAYERS.DAT", players), "");
}

// A door started where there is no SYSOP.CFG (a home directory, the BBS's own folder) writes
// nothing there, not even its error log or the monitor's run directory, and its report names the
// directory and says where to start it.
TEST_F(DoorDirectory, ADirectoryWithoutSysopCfgIsLeftAsItWas) {
  fs::remove(dir + "/SYSOP.CFG");
  std::map<std::string, std::string> before = Contents(dir);
  std::string output = Shell(
      "cd " + ShellQuote(dir) + " && env -u XDG_RUNTIME_DIR KELVAR_SYSLOG_SOCKET=/nonexistent " +
      KelvarBinary() + " DOOR.CFG /FD </dev/null 2>&1 >/dev/null; echo \"exit $?\"");
  EXPECT_EQ(output, "kelvar: starting the door in " + dir +
                        ": there is no SYSOP.CFG, so this is no door directory and the door "
                        "writes nothing in it — have the BBS start the door in its door "
                        "directory, the one that holds SYSOP.CFG and KELVAR.DAT\nexit 1\n");
  EXPECT_EQ(Contents(dir), before);
}

// A FIFO in place of the visit log is refused at once: the door ends with the error logged,
// instead of waiting in open() for a reader that never comes.
TEST_F(DoorDirectory, AFifoInPlaceOfTheVisitLogNeverHoldsTheDoor) {
  ASSERT_EQ(mkfifo((dir + "/QUIZMO.LOG").c_str(), 0600), 0);
  PtyDoor door;
  door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir, {"KELVAR_SYSLOG_SOCKET=/nonexistent"});
  EXPECT_EQ(door.WaitExit(15000), 1);
  EXPECT_TRUE(fs::is_fifo(dir + "/QUIZMO.LOG"));
  EXPECT_NE(ReadTextFile(dir + "/TESSEL.ERR").find("ERROR #  75  in Line 20 "), std::string::npos)
      << ReadTextFile(dir + "/TESSEL.ERR");
}

// Whatever the sysop's umask, nothing --init lays out may be written by the group or others.
TEST(DoorTemplate, InitNeverLaysOutAnythingGroupOrWorldWritable) {
  std::string scratch = MakeTemporaryDirectory("kelvar-umask");
  std::string dir = scratch + "/doors/kelvar";
  std::string output = Shell("umask 000 && " + KelvarBinary() + " --init " + ShellQuote(dir) +
                             " 2>&1; echo \"exit $?\"");
  EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
  size_t checked = 0;
  for (const std::string& path : {scratch + "/doors", dir}) {
    EXPECT_EQ(fs::status(path).permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none)
        << path;
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    ++checked;
    EXPECT_EQ(entry.status().permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none)
        << entry.path();
  }
  EXPECT_GT(checked, 5u);
  fs::remove_all(scratch);
}
