// The BBS ends a node (SIGTERM) while the door waits for something other than the caller: another
// node's lock on the top ten, or the sysop's shell. The visit must end within a second down the
// carrier-loss path, with the drop file written back and nothing of the waiting change written;
// a shell is hung up and the sysop's terminal taken back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kRequiredMs = 1000;

std::string LayOutDoorDir(const std::string& original) {
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  WriteTextFile(dir + "/DOOR.SYS", original);
  WriteTextFile(dir + "/PLAYERS.DAT", PlayerRecordBytes("Old Timer One", 12, 110));
  std::vector<TopTenRow> rows = {{110, "Old Timer One"}};
  rows.resize(10, TopTenRow{0, "NO NAME"});
  WriteTextFile(dir + "/QUIZMO1.BUL", TopTenFileText(rows));
  return dir;
}

// Waits until a process that is not ours has ended; false on timeout. endMs is when it was seen.
bool WaitForEnd(pid_t pid, int timeoutMs, int64_t& endMs, PtyDoor& caller) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return false;
  int64_t end = SteadyMs() + timeoutMs;
  bool ended = false;
  while (!ended && SteadyMs() < end) {
    pollfd p{pidfd, POLLIN, 0};
    ended = poll(&p, 1, 5) > 0;
    if (!ended) caller.Pump(5);
  }
  endMs = SteadyMs();
  close(pidfd);
  return ended;
}

// Waits (pumping the caller's line) until the door has the file at path open, as it has its lock
// file while it waits for another node's lock; false after timeoutMs.
bool WaitUntilOpen(PtyDoor& door, const std::string& path, int timeoutMs) {
  const fs::path wanted = fs::weakly_canonical(path);
  const fs::path fds = "/proc/" + std::to_string(door.pid) + "/fd";
  for (int64_t end = SteadyMs() + timeoutMs; SteadyMs() < end; door.Pump(5)) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(fds, error))
      if (fs::read_symlink(fd.path(), error) == wanted) return true;
  }
  return false;
}

int ReadPid(const std::string& path) {
  return std::atoi(ReadTextFile(path).c_str());
}

}  // namespace

TEST(HangupWhileWaiting, SigtermWhileAnotherNodeHoldsTheTopTenLock) {
  std::string original = SampleDoorSys("Jane Caller");
  std::string dir = LayOutDoorDir(original);
  std::string players = ReadTextFile(dir + "/PLAYERS.DAT");
  std::string topTen = ReadTextFile(dir + "/QUIZMO1.BUL");
  PtyDoor door;
  door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir);
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 30000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 10000)) << door.ScreenText();
  door.Send("1\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 10000)) << door.ScreenText();

  // Another node is in the middle of its update of the top ten.
  int lockFd = open((dir + "/QUIZMO1.LCK").c_str(), O_RDWR | O_CREAT, 0666);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(lockFd, F_OFD_SETLK, &lock), 0);
  door.Send("V\r");  // the caller asks for the top ten: the door enters its score first
  ASSERT_TRUE(WaitUntilOpen(door, dir + "/QUIZMO1.LCK", 10000)) << "the door never took the lock";
  ASSERT_FALSE(fs::exists(dir + "/QUIZMO1.BLT")) << "the door did not wait for the lock";

  FileWriteWatch watch(dir, "DOOR.SYS");
  int64_t signalled = SteadyMs();
  door.Signal(SIGTERM);
  int64_t ended = 0;
  ASSERT_TRUE(WaitForDoorEnd(door, 5000, ended)) << "the door still waits for the lock";
  int64_t ms = ended - signalled;
  std::printf("hangup_during_lock_exit_ms %lld\n", static_cast<long long>(ms));
  EXPECT_LT(ms, kRequiredMs);
  EXPECT_EQ(door.WaitExit(2000), 0);
  EXPECT_EQ(watch.Writes(), 1);
  EXPECT_EQ(DoorSysDamage(ReadTextFile(dir + "/DOOR.SYS"), original), "");
  EXPECT_EQ(ReadTextFile(dir + "/QUIZMO1.BUL"), topTen);
  EXPECT_EQ(ReadTextFile(dir + "/PLAYERS.DAT"), players);
  EXPECT_FALSE(fs::exists(dir + "/QUIZMO1.BLT"));
  EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
  close(lockFd);
  fs::remove_all(dir);
}

// A serial-line node in tmux (its local console) with the caller on a pseudo-terminal used as
// COM1; the sysop is in the F5 shell when the BBS ends the node.
TEST(HangupWhileWaiting, SigtermWhileTheSysopIsInTheShell) {
  std::string original = SampleDoorSys("Jane Caller");
  std::string dir = LayOutDoorDir(original);
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  PtyDoor caller;
  caller.AttachMaster(master);

  ConsoleSession console;
  // The door writes its process id first (the exec keeps it).
  std::string door = "echo $$ > door.pid && exec " + KelvarBinary() + " DOOR.CFG";
  ASSERT_TRUE(console.Start("cd " + dir + " && KELVAR_COM1=" + name + " SHELL=/bin/sh sh -c " +
                            ShellQuote(door)));
  ASSERT_TRUE(caller.WaitForText("Kelvar Test BBS", 30000)) << caller.ScreenText();
  ASSERT_TRUE(WaitForConsole(console, "HOME=Help", 10000, &caller)) << console.Capture();
  pid_t doorPid = ReadPid(dir + "/door.pid");
  ASSERT_GT(doorPid, 0);

  console.Keys("F5");
  ASSERT_TRUE(caller.WaitForText("Sysop has exited to DOS", 10000)) << caller.ScreenText();
  console.Keys("'echo $$ > shell.pid; echo $((6*7))X' Enter");
  ASSERT_TRUE(WaitForConsole(console, "42X", 10000, &caller)) << console.Capture();
  pid_t shellPid = ReadPid(dir + "/shell.pid");
  ASSERT_GT(shellPid, 0);

  FileWriteWatch watch(dir, "DOOR.SYS");
  int64_t signalled = SteadyMs();
  kill(doorPid, SIGTERM);
  int64_t ended = 0;
  ASSERT_TRUE(WaitForEnd(doorPid, 5000, ended, caller)) << "the door still waits for the shell";
  int64_t ms = ended - signalled;
  std::printf("hangup_during_shell_exit_ms %lld\n", static_cast<long long>(ms));
  EXPECT_LT(ms, kRequiredMs);

  // The shell was hung up and reaped; the door took its terminal back for the last screen.
  EXPECT_TRUE(kill(shellPid, 0) != 0 && errno == ESRCH) << "the shell outlived the door";
  EXPECT_TRUE(WaitForConsole(console, "Carrier lost", 5000, &caller)) << console.Capture();
  int64_t deadline = SteadyMs() + 5000;
  while (console.ExitStatus() < 0 && SteadyMs() < deadline) caller.Pump(50);
  EXPECT_EQ(console.ExitStatus(), 0);
  EXPECT_EQ(watch.Writes(), 1);
  EXPECT_EQ(DoorSysDamage(ReadTextFile(dir + "/DOOR.SYS"), original), "");
  EXPECT_EQ(caller.ScreenText().find("I'm back"), std::string::npos);
  close(slave);
  fs::remove_all(dir);
}
