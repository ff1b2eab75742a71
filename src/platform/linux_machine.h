// The real machine: the Linux clock, poll()-based waiting, the local terminal (ncursesw) when the
// door has one, the caller lines, and the environment.
#pragma once

#include <memory>

#include "platform/machine.h"

std::unique_ptr<Machine> MakeLinuxMachine();
