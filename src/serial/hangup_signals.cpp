#include "serial/hangup_signals.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t hangupSeen = 0;

void OnHangup(int) {
  hangupSeen = 1;
}
}  // namespace

void InstallHangupSignals() {
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll or sleep returns at once
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool HangupSignalled() {
  return hangupSeen != 0;
}

void ClearHangupSignal() {
  hangupSeen = 0;
}
