// The Linux machine on pseudo-terminals: which terminal is the local console, the caller lines it
// opens and hands over, and its waits cut short by a hang-up.
#include "app/linux_machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/process_end.h"
#include "door/caller_port.h"
#include "os/hangup_signals.h"
#include "support/hangup_child.h"
#include "support/pty_pair.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { unsetenv(name_); }

 private:
  const char* name_;
};

class LinuxMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHangupSignals();
    ClearHangupSignal();
    ASSERT_FALSE(pty.path.empty());
  }
  void TearDown() override { ClearHangupSignal(); }

  PtyPair pty;
};

// What a door process finds, in a child process of its own session.
struct ConsoleCase {
  const char* what;
  int controlling;  // the pty that is the controlling terminal: 0 none, 1 or 2
  int standardIo;   // the pty on standard input and output: 0 /dev/null, 1 or 2
  bool callerOnStandardIo;
  const char* com1;  // the device of COM1 ("1", "2" for the ptys), nullptr: no line opened
  bool consoleBefore;
  bool consoleAfter;
};

TEST_F(LinuxMachineTest, TheConsoleIsTheProcesssOwnTerminalUnlessItIsTheCallerLine) {
  const ConsoleCase cases[] = {
      {"LOCAL from a terminal", 0, 1, false, nullptr, true, true},
      {"/FD on the BBS's pty, also the controlling terminal", 1, 1, true, nullptr, false, false},
      {"/FD on a pty, the controlling terminal another", 2, 1, true, nullptr, true, true},
      {"/FD without a controlling terminal", 0, 1, true, nullptr, false, false},
      {"serial line on the terminal of standard input", 0, 1, false, "1", true, false},
      {"serial line on another terminal", 0, 1, false, "2", true, true},
      {"serial line named /dev/tty", 2, 0, false, "/dev/tty", true, false},
  };
  for (const auto& c : cases) {
    PtyPair one, two;
    const PtyPair* ptys[] = {nullptr, &one, &two};
    pid_t door = fork();
    if (door == 0) {
      setsid();
      if (c.controlling != 0 && ioctl(ptys[c.controlling]->slave, TIOCSCTTY, 0) != 0) _exit(100);
      int io = c.standardIo != 0 ? ptys[c.standardIo]->slave : open("/dev/null", O_RDWR);
      dup2(io, 0);
      dup2(io, 1);
      std::string device = c.com1 == nullptr            ? ""
                           : std::string(c.com1) == "1" ? one.path
                           : std::string(c.com1) == "2" ? two.path
                                                        : c.com1;
      setenv("KELVAR_COM1", device.c_str(), 1);
      auto machine = MakeLinuxMachine(c.callerOnStandardIo);
      int seen = machine->HasConsole() ? 1 : 0;
      if (c.com1 != nullptr) {
        auto line = machine->OpenCallerLine({.comPort = 1});
        if (line == nullptr) _exit(101);
      }
      seen |= machine->HasConsole() ? 2 : 0;
      machine.reset();
      _exit(seen);
    }
    int status = 0;
    ASSERT_EQ(waitpid(door, &status, 0), door) << c.what;
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), (c.consoleBefore ? 1 : 0) | (c.consoleAfter ? 2 : 0)) << c.what;
  }
}

// The session owns the line it opens: given back, it leaves the device as the BBS had it and
// nothing of it behind, so that a port that failed to open and the first one opened again start
// clean.
TEST_F(LinuxMachineTest, ALineGivenBackLeavesNothingBehindForTheNextOpen) {
  ScopedEnv com1("KELVAR_COM1", pty.path);
  ScopedEnv com2("KELVAR_COM2", "/nonexistent/tty");
  pty.Cook();
  termios before = pty.Settings();
  auto machine = MakeLinuxMachine(false);
  CallerPort port(*machine);
  EXPECT_TRUE(port.Open({.comPort = 1}));
  EXPECT_TRUE(Raw(pty.Settings()));
  port.Close();
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_FALSE(port.Open({.comPort = 2}));
  EXPECT_FALSE(port.IsOpen());
  port.SendString("lost");
  EXPECT_TRUE(port.Open({.comPort = 1}));
  EXPECT_TRUE(Raw(pty.Settings()));
  port.SendString("again");
  EXPECT_EQ(pty.Received(5), "again");
  port.Close();
  machine->Shutdown(TextScreen{});
}

TEST_F(LinuxMachineTest, ADroppedSerialLineRaisesTheNotificationThroughTheCallerPort) {
  ScopedEnv com1("KELVAR_COM1", pty.path);
  auto machine = MakeLinuxMachine(false);
  CallerPort port(*machine);
  int notifications = 0;
  ASSERT_TRUE(port.Open({.comPort = 1}));
  port.SetCarrierLossHandler([&notifications] {
    ++notifications;
    throw ProcessEnd{0};
  });
  port.ArmCarrierLoss();
  port.SendString("hello");
  EXPECT_EQ(pty.Received(5), "hello");
  EXPECT_EQ(port.NoCarrier(), 0);
  pty.CloseMaster();
  EXPECT_EQ(port.NoCarrier(), 1);
  EXPECT_THROW(port.SendString("lost"), ProcessEnd);
  EXPECT_EQ(notifications, 1);
  port.Close();
}

// A sleep watches the line it is given: a line that has hung up ends it at once.
TEST_F(LinuxMachineTest, ALineThatHungUpEndsASleep) {
  ScopedEnv com1("KELVAR_COM1", pty.path);
  auto machine = MakeLinuxMachine(false);
  auto line = machine->OpenCallerLine({.comPort = 1});
  ASSERT_NE(line, nullptr);
  pty.CloseMaster();
  auto start = std::chrono::steady_clock::now();
  machine->Sleep(20'000'000, line.get());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A hang-up signal is held back at every moment except the door's waits, so that none arrives
// between testing the flag and starting to wait; one that came before a sleep, or comes during
// it, ends that sleep at once.
TEST_F(LinuxMachineTest, AHangupSignalEndsASleepWheneverItComes) {
  for (bool before : {true, false}) {
    std::unique_ptr<Machine> machine;
    auto headless = [&] {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      machine = MakeLinuxMachine(false);
      return !machine->HasConsole();
    };
    EXPECT_TRUE(HangupEndsTheWait(before, headless, [&] { machine->Sleep(20'000'000, nullptr); }))
        << (before ? "the signal came before" : "the signal comes during");
  }
}

}  // namespace
