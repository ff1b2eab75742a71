#include "os/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "os/hangup_signals.h"
#include "os/unique_fd.h"

namespace {

// A shell that has been hung up gets this long to end before it is killed.
constexpr int64_t kShellGraceMillis = 300;
constexpr long kShellPollNanos = 50'000'000;

// In the child: its own process group in the terminal's foreground (so the terminal's keys reach
// the shell and its jobs, and a hang-up reaches it through its group), the terminal as standard
// input, output and error, nothing else inherited, every signal back to its default, then the
// shell. Reports a failed exec through reportFd.
[[noreturn]] void ExecShell(int inFd, int outFd, int reportFd) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, nullptr);  // a background group may then take the terminal
  setpgid(0, 0);
  if (isatty(inFd)) tcsetpgrp(inFd, getpid());
  for (int sig :
       {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGCHLD}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) {
    int e = errno;
    (void)!write(reportFd, &e, sizeof e);
    _exit(127);
  }
  if (reportFd > 3) close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
  close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0);
  const char* shell = ShellPath();
  execl(shell, shell, "-i", static_cast<char*>(nullptr));
  int e = errno;
  (void)!write(reportFd, &e, sizeof e);
  _exit(127);
}

// A hang-up while the shell runs: SIGHUP (and SIGCONT, for a stopped one) to the shell's process
// group and to the job it has in the terminal's foreground, as a terminal that hangs up does.
void HangUpShell(pid_t shell, int terminalFd) {
  kill(-shell, SIGHUP);
  kill(-shell, SIGCONT);
  pid_t foreground = isatty(terminalFd) ? tcgetpgrp(terminalFd) : -1;
  if (foreground > 0 && foreground != shell && foreground != getpgrp()) {
    kill(-foreground, SIGHUP);
    kill(-foreground, SIGCONT);
  }
}

int64_t MonotonicMillis() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Waits for the shell to end, in WaitWithHangups so that a hang-up signal (one pending from before
// included) ends the wait at once. Then the shell is hung up, given a moment to go, and killed
// with its group when it is still there. Returns once the shell has been reaped.
void WaitForShell(pid_t shell, int terminalFd) {
  UniqueFd shellEnd(static_cast<int>(syscall(SYS_pidfd_open, shell, 0)));
  const int pidfd = shellEnd.Get();
  // Without a pidfd (and during the grace) the wait looks for the shell's end in short slices.
  const timespec slice{0, kShellPollNanos};
  bool hungUp = false;
  int64_t killAt = 0;
  for (;;) {
    int status = 0;
    pid_t reaped = waitpid(shell, &status, WNOHANG);
    if (reaped == shell || (reaped < 0 && errno != EINTR)) break;
    if (!hungUp && HangupSignalled()) {
      hungUp = true;
      HangUpShell(shell, terminalFd);
      killAt = MonotonicMillis() + kShellGraceMillis;
    }
    if (hungUp && MonotonicMillis() >= killAt) {
      kill(-shell, SIGKILL);
      while (waitpid(shell, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    pollfd exited{pidfd, POLLIN, 0};
    WaitWithHangups(&exited, 1, pidfd >= 0 && !hungUp ? nullptr : &slice);
  }
}

// The shell's group (or a job it left behind) has the terminal's foreground; the door takes it
// back, ignoring the SIGTTOU that a background group gets for that.
void TakeTerminalBack(int terminalFd) {
  if (!isatty(terminalFd) || tcgetpgrp(terminalFd) == getpgrp()) return;
  struct sigaction ignore {
  }, oldTtou{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &oldTtou);
  tcsetpgrp(terminalFd, getpgrp());
  sigaction(SIGTTOU, &oldTtou, nullptr);
}

}  // namespace

const char* ShellPath() {
  const char* shell = getenv("SHELL");
  if (shell != nullptr && shell[0] == '/' && access(shell, X_OK) == 0) return shell;
  return "/bin/sh";
}

int RunInteractiveShell(int inFd, int outFd) {
  int report[2];
  int startError = 0;
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  UniqueFd reportRead(report[0]);
  UniqueFd reportWrite(report[1]);
  pid_t child = fork();
  if (child == 0) ExecShell(inFd, outFd, report[1]);
  reportWrite.Reset();
  if (child < 0) {
    startError = errno;
  } else {
    setpgid(child, child);  // as the child does, whichever runs first
    ssize_t n;
    do {
      n = read(report[0], &startError, sizeof startError);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof startError)) startError = 0;
    WaitForShell(child, inFd);
  }
  reportRead.Reset();
  TakeTerminalBack(inFd);
  return startError;
}
