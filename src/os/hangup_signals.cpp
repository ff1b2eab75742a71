#include "serial/hangup_signals.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t hangupSeen = 0;
bool installed = false;
sigset_t hangupSignals;
// The mask the waits run with: the process's own mask without the hang-up signals.
sigset_t waitMask;

void OnHangup(int) {
  hangupSeen = 1;
}

// Takes the hang-up signals waiting in the mask; true when there was one.
bool TakePending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  if (!sigismember(&pending, SIGHUP) && !sigismember(&pending, SIGTERM)) return false;
  const timespec now{0, 0};
  while (sigtimedwait(&hangupSignals, nullptr, &now) > 0) {
  }
  return true;
}
}  // namespace

void InstallHangupSignals() {
  sigemptyset(&hangupSignals);
  sigaddset(&hangupSignals, SIGHUP);
  sigaddset(&hangupSignals, SIGTERM);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &hangupSignals, &before);
  waitMask = before;
  sigdelset(&waitMask, SIGHUP);
  sigdelset(&waitMask, SIGTERM);

  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait it arrives in returns at once
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  installed = true;
}

bool HangupSignalled() {
  if (hangupSeen == 0 && installed && TakePending()) hangupSeen = 1;
  return hangupSeen != 0;
}

void ClearHangupSignal() {
  if (installed) TakePending();
  hangupSeen = 0;
}

int WaitWithHangups(pollfd* fds, nfds_t count, const timespec* timeout) {
  return ppoll(fds, count, timeout, installed ? &waitMask : nullptr);
}
