// The sysop's monitor on the real binaries: a headless door on a pseudo-terminal with its caller,
// as a telnet BBS runs it, and `kelvar monitor` in tmux as the sysop's terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

// Row n (from 1) of a captured pane.
std::string PaneRow(const std::string& pane, int n) {
  std::istringstream lines(pane);
  std::string line;
  for (int i = 0; i < n && std::getline(lines, line); ++i) {
  }
  return line;
}

// The minutes left the status rows show (row 25, columns 71-73), -1 when the row does not show
// them.
int MinutesLeftShown(const std::string& pane) {
  std::string row = PaneRow(pane, 25);
  if (row.find("HOME=Help") == std::string::npos || row.size() < 73) return -1;
  return std::atoi(row.substr(70, 3).c_str());
}

// A Unix socket of the test's own in a directory: a datagram one standing in for the system log,
// or a sequenced-packet one listening as a door's monitor socket does.
int BoundSocket(int type, const std::string& path) {
  int fd = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot bind " << path;
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// What a datagram socket has received.
std::string Received(int fd) {
  std::string all;
  char buffer[8192];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
    all.append(buffer, static_cast<size_t>(n)) += "\n";
  return all;
}

// True when a monitor has connected to the listening socket (the connection is taken and closed).
bool SomeoneConnected(int listener) {
  int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class MonitorCall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
    WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
    // Without $XDG_RUNTIME_DIR the socket is in the door directory's .kelvar folder.
    door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir, {"XDG_RUNTIME_DIR="});
    ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  std::string Monitor(const std::string& args) const {
    return "cd " + ShellQuote(dir) + " && XDG_RUNTIME_DIR= " + KelvarBinary() + " monitor " + args;
  }
  // Attaches `kelvar monitor 1` (or with those arguments, in that environment) in tmux and waits
  // for the door's status rows in the pane.
  void Attach(const std::string& args = "1", const std::string& env = "") {
    std::string pidFile = dir + "/monitor.pid";
    ASSERT_TRUE(console.Start("cd " + ShellQuote(dir) + " && XDG_RUNTIME_DIR= " + env + " sh -c " +
                              ShellQuote("echo $$ > " + ShellQuote(pidFile) + "; exec " +
                                         KelvarBinary() + " monitor " + args)));
    ASSERT_TRUE(WaitForConsole(console, "HOME=Help", 10000, &door)) << console.Capture();
    monitorPid = std::atoi(ReadTextFile(pidFile).c_str());
    ASSERT_GT(monitorPid, 0);
  }
  std::vector<std::string> Sockets() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir + "/.kelvar"))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // The caller leaves through the menu's E; the door ends with exit code 0.
  void CallerLeaves() {
    door.Send("E\r");
    ASSERT_TRUE(door.WaitForText("Top Ten List?", 15000)) << door.ScreenText();
    door.Send("n");
    EXPECT_EQ(door.WaitExit(10000), 0);
  }

  std::string dir;
  PtyDoor door;
  ConsoleSession console;
  pid_t monitorPid = -1;
};

}  // namespace

TEST_F(MonitorCall, SysopListsAttachesGivesTimeDetachesAndTheCallGoesOn) {
  std::string listed = Shell(Monitor(""));
  EXPECT_NE(listed.find("Jane Caller"), std::string::npos) << listed;
  EXPECT_NE(listed.find("title"), std::string::npos) << listed;
  EXPECT_NE(listed.find("   1  "), std::string::npos) << listed;

  Attach();
  std::string pane = console.Capture();
  // The status rows as a local console shows them.
  EXPECT_NE(PaneRow(pane, 24).find("Jane Caller"), std::string::npos) << pane;
  EXPECT_NE(PaneRow(pane, 24).find("KELVAR TRIVIA Version 1.0"), std::string::npos) << pane;
  EXPECT_NE(PaneRow(pane, 25).find("Sec(0)=50"), std::string::npos) << pane;
  int before = MinutesLeftShown(pane);
  ASSERT_GT(before, 50) << pane;

  console.Keys("Up");
  int64_t end = SteadyMs() + 5000;
  while (MinutesLeftShown(console.Capture()) < before + 4 && SteadyMs() < end) door.Pump(100);
  int after = MinutesLeftShown(console.Capture());
  EXPECT_TRUE(after == before + 5 || after == before + 4) << before << " then " << after;

  console.Keys("C-]");
  ASSERT_TRUE(WaitForConsole(console, "Detached from node 1; the door goes on.", 5000, &door))
      << console.Capture();
  EXPECT_EQ(console.ExitStatus(), 0);

  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  CallerLeaves();
  std::string minutes = DropFileLine(ReadTextFile(dir + "/DOOR.SYS"), 19);
  EXPECT_TRUE(minutes == std::to_string(before + 5) || minutes == std::to_string(before + 4))
      << "line 19 \"" << minutes << "\" after " << before;
  EXPECT_TRUE(Sockets().empty());
  EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
}

// 7,000 Up arrows from the monitor (a held key, a paste) give the caller all the time the field
// holds: the adjustment stops at its limit instead of wrapping round and ending the call.
TEST_F(MonitorCall, SevenThousandUpArrowsLeaveTheCallGoing) {
  ASSERT_NO_FATAL_FAILURE(Attach());
  // In bursts the monitor's queue holds, each taken whole once the status rows stop changing.
  std::string last;
  int64_t end = SteadyMs() + 120000;
  for (int burst = 0; burst < 2 && SteadyMs() < end; ++burst) {
    console.Keys("-N 3500 Up");
    for (int64_t steadySince = SteadyMs(); SteadyMs() < end && SteadyMs() - steadySince < 1000;) {
      door.Pump(100);
      std::string row = PaneRow(console.Capture(), 25);
      if (row != last) steadySince = SteadyMs();
      last = row;
    }
  }
  EXPECT_EQ(console.Capture().find("that key was lost"), std::string::npos) << console.Capture();
  EXPECT_NE(last.find("32767"), std::string::npos) << last;
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  CallerLeaves();
}

TEST_F(MonitorCall, AStoppedMonitorDoesNotSlowTheCallersEcho) {
  Attach();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  ASSERT_EQ(kill(monitorPid, SIGSTOP), 0);
  // Each key is a new screen for the monitor, many more than its socket holds.
  int64_t slowest = 0;
  for (int i = 0; i < 60; ++i) {
    size_t from = door.raw.size();
    int64_t sent = SteadyMs();
    door.Send("x");
    ASSERT_TRUE(WaitForBytesAfter(door, from, "x", 3000)) << "no echo of key " << i;
    slowest = std::max(slowest, SteadyMs() - sent);
  }
  std::printf("stopped_monitor_echo_slowest_ms %lld (60 keys)\n", static_cast<long long>(slowest));
  ASSERT_EQ(kill(monitorPid, SIGCONT), 0);
  // Back, the monitor catches up with the screen as it stands.
  EXPECT_TRUE(WaitForConsole(console, std::string(30, 'x'), 5000, &door)) << console.Capture();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  CallerLeaves();
}

TEST_F(MonitorCall, AnotherUserCannotAttachAndIsLogged) {
  if (geteuid() != 0 || Shell("command -v setpriv").empty())
    GTEST_SKIP() << "needs root and setpriv to connect as another user";
  // Nobody runs the door's binary from where it can reach it.
  const std::string binary = KelvarBinaryForOtherUsers();
  if (binary.empty())
    GTEST_SKIP() << "nobody cannot reach " << KelvarBinary() << ", and no copy could be made";
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  chmod(dir.c_str(), 0755);
  // The run directory keeps everybody else out.
  std::string listed =
      Shell(asNobody + ShellQuote(binary) + " monitor --dir " + ShellQuote(dir) + " 2>&1");
  EXPECT_NE(listed.find(".kelvar: permission denied — run as the door's user"), std::string::npos)
      << listed;
  EXPECT_EQ(listed.find("No doors to monitor"), std::string::npos) << listed;
  // Opened up, the socket still refuses the peer for its credentials.
  ASSERT_EQ(Sockets().size(), 1u);
  chmod((dir + "/.kelvar").c_str(), 0755);
  chmod((dir + "/.kelvar/" + Sockets()[0]).c_str(), 0666);
  listed = Shell(asNobody + ShellQuote(binary) + " monitor --dir " + ShellQuote(dir) + " 2>&1");
  EXPECT_NE(listed.find("refused: you are not the door's user"), std::string::npos) << listed;
  std::string attached =
      Shell(asNobody + "script -qec " +
            ShellQuote(ShellQuote(binary) + " monitor --dir " + ShellQuote(dir) + " 1") +
            " /dev/null 2>&1");
  EXPECT_NE(attached.find("no door on node 1"), std::string::npos) << attached;
  EXPECT_NE(attached.find("refused: you are not the door's user"), std::string::npos) << attached;

  // The caller noticed nothing; the door's error log names the user refused.
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  std::string log = ReadTextFile(dir + "/TESSEL.ERR");
  EXPECT_NE(log.find("Kelvar: monitor refused: uid 65534 (pid "), std::string::npos) << log;
  CallerLeaves();
}

TEST_F(MonitorCall, TheSocketOfAKilledDoorIsClearedByTheMonitor) {
  ASSERT_EQ(Sockets().size(), 1u);
  door.Signal(SIGKILL);
  EXPECT_EQ(door.WaitExit(5000), 128 + SIGKILL);
  ASSERT_EQ(Sockets().size(), 1u);
  std::string listed = Shell(Monitor(""));
  EXPECT_NE(listed.find("No doors to monitor"), std::string::npos) << listed;
  EXPECT_TRUE(Sockets().empty());
}

// The Up key is the sysop's "five minutes more"; a held key or a paste sends thousands.
TEST_F(MonitorCall, SevenThousandUpArrowsFromTheMonitorLeaveTheCallGoing) {
  Attach();
  // In batches the monitor and the door can hold, each taken before the next is typed: the pane
  // settles once the door has drawn its last status row.
  for (int batch = 0; batch < 7; ++batch) {
    console.Keys("-N 1000 Up");
    std::string last;
    int64_t stableSince = SteadyMs();
    int64_t end = SteadyMs() + 60000;
    while (SteadyMs() < end && SteadyMs() - stableSince < 1500) {
      door.Pump(100);
      std::string pane = console.Capture();
      if (pane != last) stableSince = SteadyMs();
      last = pane;
    }
    ASSERT_EQ(last.find("that key was lost"), std::string::npos) << last;
    ASSERT_EQ(door.WaitExit(0), -1) << "the door ended after batch " << batch << ":\n" << last;
  }
  console.Keys("C-]");
  ASSERT_TRUE(WaitForConsole(console, "the door goes on", 5000, &door)) << console.Capture();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  CallerLeaves();
  EXPECT_GT(std::atoi(DropFileLine(ReadTextFile(dir + "/DOOR.SYS"), 19).c_str()), 60);
}

// TERM=xterm describes Home as ESC O H; tmux sends ESC [ 1 ~. In the chat every key the monitor
// forwards reaches the caller: the sequences it could not decode do not, and ESC still ends it.
TEST_F(MonitorCall, KeysTheMonitorCannotDecodeGoNowhere) {
  Attach("1", "TERM=xterm");
  console.Keys("F10");
  ASSERT_TRUE(door.WaitForText("CHAT active", 5000)) << door.ScreenText();
  console.Keys("Home Home o k");
  ASSERT_TRUE(door.WaitForText("ok", 5000)) << door.ScreenText();
  EXPECT_EQ(door.ScreenText().find("[1~"), std::string::npos) << door.ScreenText();
  EXPECT_EQ(door.ScreenText().find("CHAT ended"), std::string::npos) << door.ScreenText();
  console.Keys("Escape");
  ASSERT_TRUE(door.WaitForText("CHAT ended", 5000)) << door.ScreenText();
  console.Keys("C-]");
  ASSERT_TRUE(WaitForConsole(console, "the door goes on", 5000, &door)) << console.Capture();
  // The caller is back on the title screen.
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 5000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  CallerLeaves();
}

TEST_F(MonitorCall, ASecondDoorOnTheNodeIsReportedAndAttachedByItsProcessId) {
  int log = BoundSocket(SOCK_DGRAM, dir + "/log.sock");
  ASSERT_GE(log, 0);
  PtyDoor second;
  second.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir,
               {"XDG_RUNTIME_DIR=", "KELVAR_SYSLOG_SOCKET=" + dir + "/log.sock"});
  ASSERT_TRUE(second.WaitForText("Kelvar Test BBS", 15000)) << second.ScreenText();
  // The listing names them in the order of their process ids, which wrap round.
  std::string pids = std::to_string(std::min(door.pid, second.pid)) + ", " +
                     std::to_string(std::max(door.pid, second.pid));
  EXPECT_NE(Received(log).find("node 1: another door (process " + std::to_string(door.pid) +
                               ") is already running on node 1"),
            std::string::npos);
  close(log);

  std::string listed = Shell(Monitor(""));
  EXPECT_NE(listed.find("Note: node 1 has 2 doors (processes " + pids +
                        "): attach to one with kelvar monitor --pid PID."),
            std::string::npos)
      << listed;
  std::string byNode = Shell("script -qec " + ShellQuote(Monitor("1")) + " /dev/null 2>&1");
  EXPECT_NE(byNode.find("node 1 has 2 doors (processes " + pids + ")"), std::string::npos)
      << byNode;

  Attach("--pid " + std::to_string(second.pid));
  console.Keys("F10");
  ASSERT_TRUE(second.WaitForText("CHAT active", 5000)) << second.ScreenText();
  door.Pump(200);
  EXPECT_EQ(door.ScreenText().find("CHAT active"), std::string::npos);
  console.Keys("Escape");
  ASSERT_TRUE(second.WaitForText("CHAT ended", 5000)) << second.ScreenText();
  console.Keys("C-]");
  ASSERT_TRUE(WaitForConsole(console, "the door goes on", 5000, &second)) << console.Capture();
  // A hang-up would not reach the door: tmux holds a copy of the caller's pty.
  second.Signal(SIGTERM);
  EXPECT_EQ(second.WaitExit(10000), 0);
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  CallerLeaves();
}

// A run directory someone else could have laid (another user's, or one others may write) is never
// used: its socket is not even connected to, and the monitor says why.
TEST(MonitorTrust, NeverConnectsToASocketInARunDirectoryOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a run directory to another user (nobody)";
  std::string dir = MakeDemoDoorDir();
  std::string run = dir + "/.kelvar";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  // Named for a live process (this one), so that it is not cleared as a killed door's.
  int listener = BoundSocket(SOCK_SEQPACKET, run + "/node1-" + std::to_string(getpid()) + ".sock");
  ASSERT_GE(listener, 0);
  ASSERT_EQ(listen(listener, 8), 0);
  const std::string monitor = "XDG_RUNTIME_DIR= " + KelvarBinary() + " monitor --dir " + dir;
  const struct {
    uid_t owner;
    mode_t mode;
    std::string says;
  } cases[] = {
      {65534, 0700, run + " belongs to uid 65534, not to you or root: skipped"},
      {0, 01777, run + " may be written by others (mode 1777): skipped"},
      {0, 0770, run + " may be written by others (mode 0770): skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    ASSERT_EQ(chown(run.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(run.c_str(), c.mode), 0);
    std::string listed = Shell(monitor + " 2>&1");
    EXPECT_NE(listed.find(c.says), std::string::npos) << listed;
    EXPECT_NE(listed.find("No doors to monitor in " + run + "."), std::string::npos) << listed;
    std::string attached = Shell("script -qec " + ShellQuote(monitor + " 1") + " /dev/null 2>&1");
    EXPECT_NE(attached.find("no door on node 1"), std::string::npos) << attached;
    EXPECT_FALSE(SomeoneConnected(listener));
  }
  // Laid as a door lays it, the same socket is tried.
  ASSERT_EQ(chown(run.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(run.c_str(), 0700), 0);
  Shell(monitor + " >/dev/null 2>&1");
  EXPECT_TRUE(SomeoneConnected(listener));
  close(listener);
  fs::remove_all(dir);
}

// A socket in a good run directory whose listener is another user: the monitor reads its
// credentials, says who it is, and sends it nothing.
TEST(MonitorTrust, TalksOnlyToADoorOfItsUserOrRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user (nobody)";
  std::string dir = MakeDemoDoorDir();
  std::string run = dir + "/.kelvar";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  int listener = BoundSocket(SOCK_SEQPACKET, run + "/node1-" + std::to_string(getpid()) + ".sock");
  ASSERT_GE(listener, 0);
  // The socket's credentials are those of the process that listens on it.
  pid_t child = fork();
  if (child == 0) {
    bool ok = setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0 &&
              listen(listener, 8) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_EQ(status, 0);
  std::string listed = Shell("XDG_RUNTIME_DIR= " + KelvarBinary() + " monitor --dir " + dir);
  EXPECT_NE(listed.find("(the process behind the socket runs as uid 65534, not as you or root: "
                        "skipped)"),
            std::string::npos)
      << listed;
  int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(fd, 0);
  char buffer[64];
  EXPECT_EQ(recv(fd, buffer, sizeof buffer, MSG_DONTWAIT), 0) << "the monitor said hello";
  close(fd);
  close(listener);
  fs::remove_all(dir);
}
