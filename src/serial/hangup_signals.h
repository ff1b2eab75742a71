// SIGHUP and SIGTERM mean the caller is gone: they set a flag (without SA_RESTART, so a poll or a
// sleep wakes at once) that the caller lines report as a lost carrier. SIGPIPE is ignored so a
// write to a closed socket or pipe fails instead of ending the process.
#pragma once

void InstallHangupSignals();
bool HangupSignalled();
// Forgets a signal received (tests).
void ClearHangupSignal();
