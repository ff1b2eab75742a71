// Runs one of the door's waits in a child process of its own session (headless, as a door under a
// BBS) and hangs it up with SIGTERM, either before the wait starts or while it waits, for the tests
// that a hang-up signal ends a wait whenever it comes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "os/hangup_signals.h"

// Waits (five seconds at most) until the child sleeps in a system call other than its read of
// goFd, its wait for the go byte: it is then in the wait under test (which may be a read too).
inline void WaitUntilInTheWait(pid_t child, int goFd) {
  const std::string proc = "/proc/" + std::to_string(child);
  for (int tries = 0; tries < 5000; ++tries) {
    std::ifstream statFile(proc + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    size_t end = stat.rfind(')');
    char state = end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
    std::ifstream syscallFile(proc + "/syscall");
    std::string call, fd;
    syscallFile >> call >> fd;
    bool goRead = call == "0" && std::strtol(fd.c_str(), nullptr, 16) == goFd;
    if (state == 'S' && !call.empty() && call != "running" && !goRead) return;
    usleep(1000);
  }
}

// Reaps the child, killed when it has not ended within 15 seconds; true when it exited with 0.
inline bool ExitedWithZero(pid_t child) {
  int status = -1;
  for (int waited = 0; waited < 300 && waitpid(child, &status, WNOHANG) == 0; ++waited)
    usleep(50'000);
  if (!WIFEXITED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// prepare runs in the child first (false: it could not), then the wait once the parent says so.
// True when the wait ended well before its own end (ten seconds and more) with the hang-up seen.
inline bool HangupEndsTheWait(bool signalBefore, const std::function<bool()>& prepare,
                              const std::function<void()>& wait) {
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) return false;
  pid_t door = fork();
  if (door == 0) {
    setsid();
    InstallHangupSignals();
    char byte = prepare() ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    if (byte == 0) _exit(2);
    (void)!read(go[0], &byte, 1);
    auto start = std::chrono::steady_clock::now();
    wait();
    bool early = std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
    _exit(early && HangupSignalled() ? 0 : 1);
  }
  char byte = 0;
  bool prepared = read(ready[0], &byte, 1) == 1 && byte == 1;
  if (signalBefore) kill(door, SIGTERM);
  (void)!write(go[1], &byte, 1);
  if (!signalBefore) {
    WaitUntilInTheWait(door, go[0]);
    kill(door, SIGTERM);
  }
  const bool passed = ExitedWithZero(door);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
  return prepared && passed;
}
