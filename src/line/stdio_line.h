// The caller line handed over on standard input/output ("/FD"): a terminal, socket or pipe. While
// the door holds it, its descriptors are non-blocking and a terminal is raw, for the whole call;
// they are given back as the BBS handed them over when the line is destroyed and on every way out
// of the process.
#pragma once

#include <memory>

#include "line/line.h"

// The line on the descriptors the BBS handed over (0 and 1 in the door); nullptr when they are not
// a usable terminal, socket or pipe.
std::unique_ptr<Line> OpenStandardIoLine(int inFd, int outFd);
