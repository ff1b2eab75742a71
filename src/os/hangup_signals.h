// SIGHUP and SIGTERM mean the caller is gone. From the moment they are installed they stay blocked
// in the process's signal mask, except inside the door's waits (WaitWithHangups), so a signal that
// arrives at any moment ends the next wait at once and cuts short nothing else. The handler only
// sets a flag, which the caller lines report as a lost carrier; a signal still pending is taken
// when the flag is asked for. SIGPIPE is ignored so a write to a closed socket or pipe fails
// instead of ending the process.
#pragma once

#include <poll.h>
#include <time.h>

#include <functional>

void InstallHangupSignals();
bool HangupSignalled();
// Whether a hang-up signal has been received so far, without asking the kernel for one that is
// still pending (that one ends the next wait at once): for the checks that follow a full one.
bool HangupSeen();
// Forgets a signal received, pending ones included (tests).
void ClearHangupSignal();

// ppoll with the hang-up signals let through: a hang-up, pending or arriving, ends it with EINTR.
// A null timeout waits until a descriptor is ready.
int WaitWithHangups(pollfd* fds, nfds_t count, const timespec* timeout);

// Makes a call that can block outside the door's waits (the open of a device or a file) with the
// hang-up signals let through, so that one arriving meanwhile ends it (EINTR). After a hang-up the
// call is not made: -1 with EINTR. One landing in the instant between that look and the call is
// taken by the handler and the call waits as before; any later one ends it.
int WithHangupsLetThrough(const std::function<int()>& call);
