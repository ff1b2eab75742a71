// The wait for a key as one read of the caller's line: on a terminal, a pipe and a socket it ends
// with the key, at the wake moment, when the caller hangs up, at a hang-up signal whenever it
// comes, and when a sysop's monitor knocks; afterwards the hang-up signals are held again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/linux_machine.h"
#include "core/visit_summary.h"
#include "line/socket_line.h"
#include "line/stdio_line.h"
#include "os/hangup_signals.h"
#include "os/monitor_socket.h"
#include "support/hangup_child.h"
#include "support/pty_pair.h"
#include "support/temporary_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class LineKind { kTerminal, kPipe, kSocket };

// The caller's end and the door's end of one line; the door's is a descriptor the door reads and
// writes as a BBS hands it over.
struct CallerLine {
  explicit CallerLine(LineKind lineKind) : kind(lineKind) {
    if (kind == LineKind::kTerminal) {
      pty = std::make_unique<PtyPair>();
      caller = pty->master;
      door = pty->slave;
      return;
    }
    int pair[2];
    if (kind == LineKind::kPipe) {
      int back[2];
      if (pipe(pair) != 0 || pipe(back) != 0) return;
      caller = pair[1], door = pair[0];
      callerReads = back[0], doorWrites = back[1];
      return;
    }
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    caller = pair[0], door = pair[1];
  }
  ~CallerLine() {
    if (!pty) {
      for (int fd : {caller, door, callerReads, doorWrites})
        if (fd >= 0) close(fd);
    }
  }
  // The door's line, as start-up opens it.
  std::unique_ptr<Line> Open() const {
    if (kind == LineKind::kSocket) return OpenInheritedSocketLine(door);
    return OpenStandardIoLine(door, doorWrites >= 0 ? doorWrites : door);
  }
  // The caller hangs up.
  void HangUp() {
    if (pty) {
      pty->CloseMaster();
    } else {
      close(caller);
      caller = -1;
    }
  }

  LineKind kind;
  std::unique_ptr<PtyPair> pty;
  int caller = -1;
  int door = -1;
  int callerReads = -1;
  int doorWrites = -1;
};

const char* KindName(LineKind kind) {
  switch (kind) {
    case LineKind::kTerminal:
      return "terminal";
    case LineKind::kPipe:
      return "pipe";
    case LineKind::kSocket:
      return "socket";
  }
  return "?";
}

// A headless door in a child process of its own session: its machine and its caller line, the
// line's wait a read of it.
struct HeadlessDoor {
  bool Prepare(const CallerLine& callerLine, const std::string& directory = ".") {
    // Only the caller holds the caller's end: its hang-up is then the line's.
    for (int fd : {callerLine.caller, callerLine.callerReads})
      if (fd >= 0) close(fd);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    machine = MakeLinuxMachine(false, directory);
    line = callerLine.Open();
    return !machine->HasConsole() && line != nullptr && line->WaitsByReading();
  }
  // The wait for a key, asked to last seconds; the seconds it took.
  double Wait(int seconds) {
    auto start = Clock::now();
    machine->WaitForInput(line.get(), seconds);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::string Received() {
    char buffer[16];
    long got = line->Read(buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : got == 0 ? "" : "(hung up)";
  }

  std::unique_ptr<Machine> machine;
  std::unique_ptr<Line> line;
};

// Runs body in a child with the hang-up signals installed; act runs in the parent once the
// child waits. True when the child's body returned true.
bool InChild(const std::function<bool()>& body, const std::function<void(pid_t)>& act) {
  pid_t child = fork();
  if (child == 0) {
    setsid();
    InstallHangupSignals();
    _exit(body() ? 0 : 1);
  }
  act(child);
  return ExitedWithZero(child);
}

// The child is in a wait of its own (not starting up): sleeping in a system call.
void WhenWaiting(pid_t child) {
  WaitUntilInTheWait(child, -1);
}

bool HeldAgain() {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGHUP) && sigismember(&mask, SIGTERM);
}

class ReadWait : public testing::TestWithParam<LineKind> {};

// One way the wait ends: what the caller does once the door waits (nothing: the wake moment), the
// seconds the door asks to wait, and what the door must then find.
struct Ending {
  const char* what;
  std::function<void(CallerLine&)> caller;
  int seconds;
  std::function<bool(HeadlessDoor&, double took)> found;
};

TEST_P(ReadWait, EndsWithTheKeyAtTheWakeMomentAndWhenTheCallerHangsUp) {
  const Ending endings[] = {
      // The key: the wait ends with it, the next read of the line takes it, and once the entry
      // has its answer the hang-up signals are held again.
      {"a key", [](CallerLine& line) { EXPECT_EQ(write(line.caller, "k", 1), 1); }, 20,
       [](HeadlessDoor& door, double took) {
         bool key = door.Received() == "k";
         door.machine->InputWaitsEnded();
         return took < 10 && key && HeldAgain();
       }},
      // The wake moment: the start of the asked second, with nothing read.
      {"the wake moment", nullptr, 1,
       [](HeadlessDoor& door, double took) { return took <= 1.5 && door.Received().empty(); }},
      // The caller hangs up: the wait ends and the line says so.
      {"a hang-up", [](CallerLine& line) { line.HangUp(); }, 20,
       [](HeadlessDoor& door, double took) { return took < 10 && door.Received() == "(hung up)"; }},
  };
  for (const Ending& ending : endings) {
    CallerLine callerLine(GetParam());
    EXPECT_TRUE(InChild(
        [&] {
          HeadlessDoor door;
          return door.Prepare(callerLine) && ending.found(door, door.Wait(ending.seconds));
        },
        [&](pid_t child) {
          if (!ending.caller) return;
          WhenWaiting(child);
          ending.caller(callerLine);
        }))
        << ending.what << " on the " << KindName(GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadWait,
                         testing::Values(LineKind::kTerminal, LineKind::kPipe, LineKind::kSocket),
                         [](const testing::TestParamInfo<LineKind>& param) {
                           return std::string(KindName(param.param));
                         });

TEST(ReadWaitSignals, AHangupSignalEndsItWheneverItComes) {
  for (bool before : {true, false}) {
    CallerLine callerLine(LineKind::kTerminal);
    HeadlessDoor door;
    EXPECT_TRUE(HangupEndsTheWait(
        before, [&] { return door.Prepare(callerLine); }, [&] { door.Wait(20); }))
        << (before ? "the signal came before" : "the signal comes during");
  }
}

// A sysop's monitor connecting to a door that waits in a read of its line: the knock ends the
// wait, and the monitor is taken at once.
TEST(ReadWaitSignals, AMonitorsKnockEndsIt) {
  const std::string run = MakeTemporaryDirectory("kelvar-run");
  const std::string doorDir = MakeTemporaryDirectory("kelvar-door");
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  CallerLine callerLine(LineKind::kTerminal);
  const std::string runDir = MonitorRunDirectory(run, doorDir);
  EXPECT_TRUE(InChild(
      [&] {
        HeadlessDoor door;
        if (!door.Prepare(callerLine, doorDir)) return false;
        door.machine->DescribeVisit(VisitSummary{.node = 1, .caller = "JOHN SMITH"});
        return door.Wait(20) < 10;
      },
      [&](pid_t child) {
        WhenWaiting(child);
        // The socket is there and listening once a connection is taken.
        int monitor = -1;
        for (int tries = 0; tries < 500 && monitor < 0; ++tries, usleep(10'000)) {
          std::error_code error;
          for (const auto& entry : std::filesystem::directory_iterator(runDir, error)) {
            if (entry.path().extension() != ".sock") continue;
            int attempt = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            entry.path().string().copy(address.sun_path, sizeof address.sun_path - 1);
            if (connect(attempt, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
              monitor = attempt;
            else
              close(attempt);
          }
        }
        EXPECT_GE(monitor, 0) << "no monitor socket in " << runDir;
        close(monitor);
      }));
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(run);
  std::filesystem::remove_all(doorDir);
}

}  // namespace
