// The real machine: the Linux clock, poll()-based waiting, the local terminal (ncursesw) when the
// door has one, the caller lines, and the environment.
#pragma once

#include <memory>

#include "platform/machine.h"

// callerOnStandardIo: standard input/output will be the caller line ("/FD"), so a terminal there
// is the caller's and never the local console.
std::unique_ptr<Machine> MakeLinuxMachine(bool callerOnStandardIo);
