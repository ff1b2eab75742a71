#include "os/hangup_signals.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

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

// The wait that is one read: whether the main line of the program is in it (or about to be), and
// what ended it. The handlers set them; the wake alarm is the process's real-time interval timer
// (setitimer: a plain system call, safe in a handler, and it brings no thread machinery into the
// static door as timer_create does).
std::atomic<bool> inRead{false};
std::atomic<bool> wakeDue{false};
std::atomic<bool> knocked{false};
std::atomic<int64_t> alarmAt{0};  // nanoseconds of CLOCK_REALTIME the alarm is set for; 0: none
bool letThrough = false;          // ReadWithHangups has let the signals through
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

constexpr long kBackupMicros = 1000;

// A signal that lands while the read is about to begin may come before it: the alarm, set a
// millisecond ahead (and again from its own handler, as long as the read has not ended), ends it.
void EndReadSoon() {
  if (!inRead.load()) return;
  alarmAt.store(0);
  const itimerval soon{{0, 0}, {0, kBackupMicros}};
  setitimer(ITIMER_REAL, &soon, nullptr);
}

void OnHangup(int) {
  hangupState.fetch_or(kSeen);
  EndReadSoon();
}

void OnAlarm(int) {
  wakeDue.store(true);
  alarmAt.store(0);
  EndReadSoon();
}

void OnKnock(int) {
  knocked.store(true);
  EndReadSoon();
}

sigset_t HangupSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// The signals that end the door's waits: the hang-ups, the wake alarm and the knock.
sigset_t WaitSignals() {
  sigset_t signals = HangupSignals();
  sigaddset(&signals, SIGALRM);
  sigaddset(&signals, SIGIO);
  return signals;
}

int64_t NanosOf(const timespec& at) {
  return static_cast<int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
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
  // A child of a process that had them starts afresh: its parent's alarm is not its own.
  alarmAt.store(0);
  letThrough = false;
  const sigset_t signals = WaitSignals();
  sigprocmask(SIG_BLOCK, &signals, &waitMask);
  sigdelset(&waitMask, SIGHUP);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGALRM);
  sigdelset(&waitMask, SIGIO);

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait it arrives in returns at once
  action.sa_handler = OnHangup;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = OnAlarm;
  sigaction(SIGALRM, &action, nullptr);
  action.sa_handler = OnKnock;
  sigaction(SIGIO, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  hangupState.fetch_or(kInstalled);
}

bool HangupSignalsInstalled() {
  return Installed();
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
  wakeDue.store(false);
  knocked.store(false);
}

int WaitWithHangups(pollfd* fds, nfds_t count, const timespec* timeout) {
  if (!Installed()) return ppoll(fds, count, timeout, nullptr);
  // Held until ppoll lets them through, so that none lands unseen just before it.
  HoldHangups();
  return ppoll(fds, count, timeout, &waitMask);
}

long ReadWithHangups(int fd, char* buffer, size_t size) {
  if (!letThrough && Installed()) {
    const sigset_t signals = WaitSignals();
    // Any pending one is taken here, before the look below.
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    letThrough = true;
  }
  inRead.store(true);
  ssize_t got = -1;
  int saved = EINTR;
  if (!HangupSeen() && !knocked.load() && !wakeDue.exchange(false)) {
    got = read(fd, buffer, size);
    saved = errno;
  }
  inRead.store(false);
  if (got < 0 && saved == EINTR) {
    // The signal that ended it (or came just before it) may have set the alarm a millisecond
    // ahead: that one is not wanted any more.
    if (alarmAt.load() == 0) {
      const itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
    }
    wakeDue.store(false);
  }
  errno = saved;
  return got;
}

void HoldHangups() {
  if (!letThrough) return;
  const sigset_t signals = WaitSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  letThrough = false;
}

bool WakeAt(const timespec& at) {
  const int64_t wanted = NanosOf(at);
  const int64_t set = alarmAt.load();
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowNs = NanosOf(now);
  if (set != 0 && set > nowNs && set <= wanted) return true;
  // The timer counts from now: the moment asked, rounded up to a whole microsecond.
  const int64_t inMicros = std::max<int64_t>((wanted - nowNs + 999) / 1000, 1);
  const itimerval alarm{
      {0, 0},
      {static_cast<time_t>(inMicros / 1'000'000), static_cast<suseconds_t>(inMicros % 1'000'000)}};
  if (setitimer(ITIMER_REAL, &alarm, nullptr) != 0) return false;
  alarmAt.store(wanted);
  return true;
}

void WakeOnConnection(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ASYNC) != 0) return;
  fcntl(fd, F_SETOWN, getpid());
  fcntl(fd, F_SETFL, flags | O_ASYNC);
}

bool TakeKnock() {
  return knocked.exchange(false);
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
