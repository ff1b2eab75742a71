// SIGHUP and SIGTERM mean the caller is gone. From the moment they are installed they stay blocked
// in the process's signal mask, except inside the door's waits (WaitWithHangups), so a signal that
// arrives at any moment ends the next wait at once and cuts short nothing else. The handler only
// sets a flag, which the caller lines report as a lost carrier; a signal still pending is taken
// when the flag is asked for. SIGPIPE is ignored so a write to a closed socket or pipe fails
// instead of ending the process.
//
// A wait that watches nothing but the caller's input can be one read (ReadWithHangups): the read
// blocks, and the hang-up signals, the wake alarm (SIGALRM, for the wait's deadline) and a
// monitor's knock (SIGIO) end it. For the whole of an entry's waits the signals are then let
// through, and HoldHangups blocks them again once the entry has its answer, so that a key costs
// only its read and its echo.
#pragma once

#include <poll.h>
#include <time.h>

#include <functional>

void InstallHangupSignals();
bool HangupSignalsInstalled();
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

// Reads fd, which blocks, with the hang-up signals, the wake alarm and the knock let through
// (they stay let through until HoldHangups): what read returns, or -1 with EINTR when one of them
// ended the read or had come before it. One that lands in the instant between that look and the
// read ends it a millisecond later.
long ReadWithHangups(int fd, char* buffer, size_t size);
// Blocks the signals ReadWithHangups let through again (nothing when they are held).
void HoldHangups();
// The wake alarm ends the next ReadWithHangups no later than the moment at (CLOCK_REALTIME). The
// alarm is set anew only for a moment earlier than the one it is set for, or once that one has
// come, so that the wait after each key needs no call of its own; an alarm that goes off early
// only ends a wait that then finds nothing to do. False when the system gives the door no alarm
// (a wait must not then be a read).
bool WakeAt(const timespec& at);
// A connection on the listening socket fd ends ReadWithHangups too (SIGIO).
void WakeOnConnection(int fd);
// True once a connection knocked since the last call (the listening socket has one to take).
bool TakeKnock();
