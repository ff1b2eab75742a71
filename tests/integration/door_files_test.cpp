// The door's files in a door directory that holds the wrong things: a FIFO standing for one of the
// text files never holds the door, a drop file or configuration file larger than any BBS writes is
// refused, a directory without SYSOP.CFG is left as it was, and a bulletin that could not be
// copied or a month file that could not be written is reported to the sysop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_visit.h"

namespace fs = std::filesystem;

namespace {

class DoorFilesTest : public ThreeQuestionVisitTest {
 protected:
  std::string Reports() const {
    std::string all;
    for (const std::string& report : machine.sysopReports) all += report + "\n";
    return all;
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      names.push_back(entry.path().lexically_relative(dir));
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A visit that an open of the FIFO held would never end: after a few seconds of real time a
// rescuer opens the FIFO's other end, so that the test fails instead of hanging.
class FifoRescue {
 public:
  explicit FifoRescue(std::string path)
      : path_(std::move(path)), thread_([this] {
          auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!done_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          while (!done_) {
            rescued_ = true;
            int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fd >= 0) close(fd);
          }
        }) {}
  ~FifoRescue() { Stop(); }
  FifoRescue(const FifoRescue&) = delete;
  FifoRescue& operator=(const FifoRescue&) = delete;
  // True when the visit needed rescuing.
  bool Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return rescued_;
  }

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::atomic<bool> rescued_{false};
  std::thread thread_;
};

}  // namespace

TEST_F(DoorFilesTest, AFifoInPlaceOfATextFileNeverHoldsTheDoor) {
  const struct {
    const char* name;
    const char* keys;
    int exitCode;
    const char* reported;  // in one of the reports
  } cases[] = {
      {"DOOR.CFG", "", 1, "/DOOR.CFG, which is not a plain file"},
      {"SYSOP.CFG", "", 1, "/SYSOP.CFG, which is not a plain file"},
      {"QUIZMO.LOG", "", 1, "/QUIZMO.LOG, which is not a plain file"},
      // The month is not recorded, and the visit goes on to its end.
      {"PLAYERS.MON", "E\rn", 0, "/PLAYERS.MON, which is not a plain file"},
      // The error log is written after the report of the failure that ends the visit.
      {"TESSEL.ERR", "", 1, "DOOR.SYS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Listing()) fs::remove_all(dir + "/" + name);
    WriteGameDirectory(QuestionFileBytes(3, "ABC"));
    PrepareRemoteVisit();
    if (std::string(c.name) == "TESSEL.ERR") fs::remove(dir + "/DOOR.SYS");
    fs::remove(dir + "/" + c.name);
    ASSERT_EQ(mkfifo((dir + "/" + c.name).c_str(), 0600), 0);
    TestMachine here;
    here.SetNow(1994, 12, 21, 10, 11, 12);
    Door visit(here, Setup());
    visit.SetCommandTail("DOOR.CFG /FD");
    Trivia game(visit);
    FifoRescue rescue(dir + "/" + c.name);
    AnswerTerminalProbes(here);
    here.CallerTypes(std::string("\r") + c.keys, 3);
    here.limitSeconds = 240;
    int code = -1;
    EXPECT_TRUE(RunsToItsEnd([&] { code = Run(visit, [&] { game.Run(); }); }));
    EXPECT_FALSE(rescue.Stop()) << "the door waited on the FIFO";
    EXPECT_EQ(code, c.exitCode);
    std::string reports;
    for (const std::string& report : here.sysopReports) reports += report + "\n";
    EXPECT_NE(reports.find(c.reported), std::string::npos) << reports;
    EXPECT_TRUE(fs::is_fifo(dir + "/" + c.name));
  }
}

TEST_F(DoorFilesTest, ADropFileOrConfigurationFileLargerThanAnyBbsWritesIsRefused) {
  std::string doorSys = ReadFixture("dropfiles/door.sys");
  // Exactly 64 KiB still reads: what follows line 52 is not the door's.
  WriteFile("DOOR.SYS", doorSys + std::string(64 * 1024 - doorSys.size(), ' '));
  EXPECT_TRUE(Play("E\rn"));
  EXPECT_EQ(exitCode, 0) << Reports();

  WriteFile("DOOR.SYS", doorSys + std::string(64 * 1024 - doorSys.size() + 1, ' '));
  Door tooLarge(machine, Setup());
  tooLarge.SetCommandTail("DOOR.CFG /FD");
  machine.sysopReports.clear();
  EXPECT_EQ(Run(tooLarge, [&] { Trivia(tooLarge).Run(); }), 1);
  EXPECT_NE(Reports().find("/DOOR.SYS is larger than 64 KiB, more than any BBS writes, so it is "
                           "no drop file"),
            std::string::npos)
      << Reports();
  EXPECT_NE(ReadFile("TESSEL.ERR").find("ERROR #  53  in Line 30 "), std::string::npos);

  WriteFile("DOOR.SYS", doorSys);
  WriteFile("DOOR.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n" + std::string(70000, '\n'));
  Door largeConfig(machine, Setup());
  largeConfig.SetCommandTail("DOOR.CFG /FD");
  machine.sysopReports.clear();
  EXPECT_EQ(Run(largeConfig, [&] { Trivia(largeConfig).Run(); }), 1);
  EXPECT_NE(Reports().find("reading the configuration file DOOR.CFG: " + dir +
                           "/DOOR.CFG is larger than 64 KiB"),
            std::string::npos)
      << Reports();
}

// A door started where there is no SYSOP.CFG is not in its door directory: it writes nothing
// there (no error log, no month file, no visit log) and says where it was started.
TEST_F(DoorFilesTest, ADirectoryWithoutSysopCfgIsLeftAsItWas) {
  fs::remove(dir + "/SYSOP.CFG");
  std::vector<std::string> before = Listing();
  EXPECT_TRUE(Play("E\rn"));
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(Listing(), before);
  ASSERT_EQ(machine.sysopReports.size(), 1u) << Reports();
  EXPECT_EQ(machine.sysopReports[0],
            "starting the door in " + dir +
                ": there is no SYSOP.CFG, so this is no door directory and the door writes "
                "nothing in it — have the BBS start the door in its door directory, the one that "
                "holds SYSOP.CFG and KELVAR.DAT");
  EXPECT_EQ(machine.sent, "");
}

TEST_F(DoorFilesTest, ABulletinCopyThatFailsIsReported) {
  WriteFile("SYSOP.CFG", "NOWHERE\\QUIZMO1G.BLT\r\nBULLETINS\\PLAIN.BLT\r\n\r\n\r\n\r\n");
  fs::create_directory(dir + "/BULLETINS");
  EXPECT_TRUE(Play("E\rn"));
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(machine.sysopReports.size(), 1u) << Reports();
  EXPECT_EQ(machine.sysopReports[0],
            "node 2: copying the top-ten bulletin QUIZMO1G.BLT to \"NOWHERE\\QUIZMO1G.BLT\" "
            "(SYSOP.CFG "
            "line 1): creating a temporary file for " +
                dir +
                "/NOWHERE/QUIZMO1G.BLT: No such file or directory — point that line at a folder "
                "or file the door's user may write");
  EXPECT_TRUE(Exists("BULLETINS/PLAIN.BLT"));
}

// A month file that another user's link stands for is not written through; the sysop is told, and
// the visit goes on.
TEST_F(DoorFilesTest, AMonthFileLinkedByAnotherUserIsRefusedAndReported) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link that belongs to another user";
  std::string outside = MakeTemporaryDirectory();
  std::ofstream(outside + "/victim") << "keep me\n";
  fs::create_symlink(outside + "/victim", dir + "/PLAYERS.MON");
  ASSERT_EQ(lchown((dir + "/PLAYERS.MON").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(Play("E\rn"));
  EXPECT_EQ(exitCode, 0);
  std::ifstream in(outside + "/victim");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  EXPECT_NE(Reports().find("recording the players file's month in " + dir +
                           "/PLAYERS.MON: writing " + dir +
                           "/PLAYERS.MON: it is a link of uid 65534, neither the door's user nor "
                           "root, so the door does not follow it"),
            std::string::npos)
      << Reports();
  fs::remove_all(outside);
}
