// The caller line handed over on standard input/output ("/FD"): a terminal, socket or pipe. While
// the door holds it, its descriptors are non-blocking and a terminal is raw, for the whole call;
// they are given back as the BBS handed them over when the line is destroyed and on every way out
// of the process.
#pragma once

#include <memory>

#include "serial/caller_line.h"

// nullptr when standard input/output is not a usable terminal, socket or pipe.
std::unique_ptr<CallerLine> OpenStandardIoLine();
