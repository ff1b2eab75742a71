// A caller who hangs up while the door waits for something other than a key: the sysop's shell,
// or another node's lock on a shared file. The visit ends down the carrier-loss path at that
// moment, and nothing of what the door was about to write is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <string>

#include "door/door.h"
#include "game/player_file.h"
#include "game/trivia.h"
#include "os/hangup_signals.h"
#include "support/game_visit.h"
#include "support/input_visit.h"
#include "support/screen_text.h"

namespace {

const char kCarrierLostRow[] = "                   Carrier lost ... Loading Test BBS";

// Another node holding the lock on a file of the door directory: a child process that takes an
// OFD write lock and keeps it until the holder is destroyed, or for ten seconds at most (so that
// a door that waits for it without end still comes back and the test fails instead of hanging).
class LockHeldElsewhere {
 public:
  explicit LockHeldElsewhere(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release_[1]);
      int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      char held = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 1 : 0;
      (void)!write(ready[1], &held, 1);
      pollfd released{release_[0], POLLIN, 0};
      poll(&released, 1, 10'000);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char held = 0;
    locked_ = read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
  }
  ~LockHeldElsewhere() {
    close(release_[1]);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  bool Locked() const { return locked_; }

 private:
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool locked_ = false;
};

class HangupWaitsTest : public InputVisitTest {
 protected:
  void SetUp() override {
    InputVisitTest::SetUp();
    InstallHangupSignals();
    ClearHangupSignal();
    door.identity.shortName = "QUIZMO1";
  }
  void TearDown() override {
    ClearHangupSignal();
    InputVisitTest::TearDown();
  }

  // The visit as a door without a caller line runs it (a drop file that says the call is local).
  void WithoutCallerLine() {
    door.terminal.port.Close();
    door.lineSetup.opened = false;
    door.terminal.isLocal = true;
  }

  std::string Sent() const { return WithoutSequences(machine.sent); }

  Trivia trivia{door};
};

struct HangupCase {
  const char* what;
  bool callerLine;
  int signal;  // 0: the carrier drops instead
};

std::string CaseName(const testing::TestParamInfo<HangupCase>& info) {
  std::string name;
  for (char c : std::string(info.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class ShellHangupTest : public HangupWaitsTest, public testing::WithParamInterface<HangupCase> {};

TEST_P(ShellHangupTest, EndsTheVisitWhenItComes) {
  const HangupCase& c = GetParam();
  if (!c.callerLine) WithoutCallerLine();
  machine.shellSeconds = 600;
  machine.SignalAt(c.signal, 30);

  EXPECT_EQ(Visit([&] { door.SysopShell(); }), 0);
  EXPECT_FALSE(returned);
  EXPECT_NEAR(Elapsed(), 30, 0.01);
  if (c.callerLine) {
    EXPECT_NE(Sent().find("Sysop has exited to DOS ..."), std::string::npos);
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 10), kCarrierLostRow);
  }
  EXPECT_EQ(Sent().find("I'm back"), std::string::npos);
  EXPECT_EQ(Sent().find("Thank you for using"), std::string::npos);
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

INSTANTIATE_TEST_SUITE_P(
    Hangups, ShellHangupTest,
    testing::Values(HangupCase{"SIGHUP", true, SIGHUP}, HangupCase{"SIGTERM", true, SIGTERM},
                    HangupCase{"SIGTERM without a caller line", false, SIGTERM}),
    CaseName);

struct LockCase {
  HangupCase end;
  bool topTen;  // else the players file
};

class LockHangupTest : public HangupWaitsTest, public testing::WithParamInterface<LockCase> {};

TEST_P(LockHangupTest, EndsTheVisitWithNothingWritten) {
  const LockCase& c = GetParam();
  if (!c.end.callerLine) WithoutCallerLine();
  trivia.state.storedName = "JOHN SMITH";
  trivia.state.currentQuestion = 3;
  trivia.state.score = 120;
  const std::string players =
      EncodePlayerRecord({"Old Timer", "12", "1", "1", "1", "1", "110", "12-20-1994"});
  const std::string topTen = "QUIZMO1.BLT\r\n 500 ,Ann Smith\r\n";
  WriteFile("PLAYERS.DAT", players);
  WriteFile("QUIZMO1.BUL", topTen);
  LockHeldElsewhere holder(dir + (c.topTen ? "/QUIZMO1.LCK" : "/PLAYERS.DAT"));
  ASSERT_TRUE(holder.Locked());
  if (c.end.signal != 0)
    machine.SignalAt(c.end.signal, 3);
  else
    machine.DropCarrier(3);

  EXPECT_EQ(Visit([&] { c.topTen ? trivia.UpdateTopTen(120) : trivia.SavePlayer(); }), 0);
  EXPECT_FALSE(returned);
  EXPECT_NEAR(Elapsed(), 3, 0.1);
  if (c.end.callerLine) {
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 10), kCarrierLostRow);
  }
  EXPECT_TRUE(Exists("DOOR.SYS"));
  EXPECT_EQ(ReadFile("PLAYERS.DAT"), players);
  EXPECT_EQ(ReadFile("QUIZMO1.BUL"), topTen);
  EXPECT_FALSE(Exists("QUIZMO1.BLT"));
  EXPECT_FALSE(Exists("QUIZMO1G.BLT"));
}

std::string LockCaseName(const testing::TestParamInfo<LockCase>& info) {
  return std::string(info.param.topTen ? "top_ten_" : "players_file_") +
         CaseName(testing::TestParamInfo<HangupCase>(info.param.end, info.index));
}

INSTANTIATE_TEST_SUITE_P(Hangups, LockHangupTest,
                         testing::Values(LockCase{{"SIGHUP", true, SIGHUP}, true},
                                         LockCase{{"SIGTERM", true, SIGTERM}, true},
                                         LockCase{{"the carrier drops", true, 0}, true},
                                         LockCase{{"SIGTERM without a caller line", false, SIGTERM},
                                                  true},
                                         LockCase{{"SIGTERM", true, SIGTERM}, false},
                                         LockCase{{"the carrier drops", true, 0}, false}),
                         LockCaseName);

}  // namespace
