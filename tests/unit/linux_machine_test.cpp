// The Linux machine on pseudo-terminals: which terminal is the local console, the caller lines it
// opens and hands over, and its waits cut short by a hang-up.
#include "app/linux_machine.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
        LineOpenFailure failure;
        auto line = machine->OpenCallerLine({.comPort = 1}, failure);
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

// A serial line that cannot be opened says which device was tried and why, and the group that
// owns a device the door's user may not open. The pty is kept out by its mode; root opens any
// device, so under root the door's side runs as nobody.
TEST_F(LinuxMachineTest, ASerialLineThatCannotBeOpenedSaysWhichDeviceAndWhy) {
  ASSERT_EQ(chmod(pty.path.c_str(), geteuid() == 0 ? 0660 : 0), 0);
  struct stat info {};
  ASSERT_EQ(stat(pty.path.c_str(), &info), 0);
  const group* owner = getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  const struct {
    std::string device;
    std::string group;
    int error;
  } cases[] = {
      {"/dev/kelvar-no-such-line", "", ENOENT},
      {"/dev/null", "root", ENOTTY},
      {pty.path, owner->gr_name, EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
      setenv("KELVAR_COM1", c.device.c_str(), 1);
      auto machine = MakeLinuxMachine(false);
      LineOpenFailure failure;
      if (machine->OpenCallerLine({.comPort = 1}, failure) != nullptr) _exit(2);
      std::string said =
          failure.device + "|" + failure.group + "|" + std::to_string(failure.systemError);
      _exit(write(report[1], said.data(), said.size()) < 0 ? 3 : 0);
    }
    close(report[1]);
    char buffer[512];
    ssize_t got = read(report[0], buffer, sizeof buffer);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0),
              c.device + "|" + c.group + "|" + std::to_string(c.error));
  }
}

// A sleep watches the line it is given: a line that has hung up ends it at once.
TEST_F(LinuxMachineTest, ALineThatHungUpEndsASleep) {
  ScopedEnv com1("KELVAR_COM1", pty.path);
  auto machine = MakeLinuxMachine(false);
  LineOpenFailure failure;
  auto line = machine->OpenCallerLine({.comPort = 1}, failure);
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
