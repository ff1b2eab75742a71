// The caller line handed over on standard input/output ("/FD"): a terminal, socket or pipe. A
// terminal is put in raw mode while the door runs and restored on Close and on every way out.
#pragma once

#include <memory>

#include "serial/caller_line.h"

// nullptr when standard input/output is not a usable terminal, socket or pipe.
std::unique_ptr<CallerLine> OpenStandardIoLine();
