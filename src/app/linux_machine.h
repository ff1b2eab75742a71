// The real machine: the Linux clock, waits in ppoll with the hang-up signals let through, the local
// console (ncursesw) when the door has one, the caller lines and the environment.
#pragma once

#include <memory>

#include "door/machine.h"

// callerOnStandardIo: standard input/output will be the caller line ("/FD"), so a terminal there
// is the caller's and never the local console. Installs the hang-up signals.
std::unique_ptr<Machine> MakeLinuxMachine(bool callerOnStandardIo);
