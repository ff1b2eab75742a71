// The real machine: the Linux clock, waits in ppoll with the hang-up signals let through, the local
// console (ncursesw) when the door has one, else the sysop's monitors on a Unix socket, the caller
// lines and the environment.
#pragma once

#include <memory>
#include <string>

#include "door/machine.h"

// callerOnStandardIo: standard input/output will be the caller line ("/FD"), so a terminal there
// is the caller's and never the local console. doorDirectory holds TESSEL.ERR and, without
// $XDG_RUNTIME_DIR, the run directory of the monitor socket. Installs the hang-up signals.
std::unique_ptr<Machine> MakeLinuxMachine(bool callerOnStandardIo, std::string doorDirectory = ".");

// What the handle is in this process (LinuxMachine::InspectHandle).
HandleKind InspectProcessHandle(int handle);
