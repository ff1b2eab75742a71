#include "os/hangup_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

// The process's one piece of mutable state: whether the signals are installed and whether one has
// been received. A lock-free atomic, so that the handler may set it at any moment.
constexpr unsigned kInstalled = 1;
constexpr unsigned kSeen = 2;
std::atomic<unsigned> hangupState{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
// The process's signal mask as installing left it, with the hang-up signals let through: the mask
// of every wait (set before the signals are installed, never changed afterwards).
sigset_t waitMask;

void OnHangup(int) {
  hangupState.fetch_or(kSeen);
}

sigset_t HangupSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  return signals;
}

bool Installed() {
  return (hangupState.load() & kInstalled) != 0;
}

// Takes the hang-up signals waiting in the mask; true when there was one.
bool TakePending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  if (!sigismember(&pending, SIGHUP) && !sigismember(&pending, SIGTERM)) return false;
  const sigset_t signals = HangupSignals();
  const timespec now{0, 0};
  while (sigtimedwait(&signals, nullptr, &now) > 0) {
  }
  return true;
}

}  // namespace

void InstallHangupSignals() {
  const sigset_t signals = HangupSignals();
  sigprocmask(SIG_BLOCK, &signals, &waitMask);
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
  hangupState.fetch_or(kInstalled);
}

bool HangupSignalled() {
  if ((hangupState.load() & kSeen) == 0 && Installed() && TakePending())
    hangupState.fetch_or(kSeen);
  return (hangupState.load() & kSeen) != 0;
}

bool HangupSeen() {
  return (hangupState.load() & kSeen) != 0;
}

void ClearHangupSignal() {
  if (Installed()) TakePending();
  hangupState.fetch_and(~kSeen);
}

int WaitWithHangups(pollfd* fds, nfds_t count, const timespec* timeout) {
  if (!Installed()) return ppoll(fds, count, timeout, nullptr);
  return ppoll(fds, count, timeout, &waitMask);
}

int WithHangupsLetThrough(const std::function<int()>& call) {
  if (!Installed()) return call();
  if (HangupSignalled()) {
    errno = EINTR;
    return -1;
  }
  sigset_t held;
  sigprocmask(SIG_SETMASK, &waitMask, &held);
  int result = -1;
  if (HangupSeen())
    errno = EINTR;
  else
    result = call();
  int saved = errno;
  sigprocmask(SIG_SETMASK, &held, nullptr);
  errno = saved;
  return result;
}
