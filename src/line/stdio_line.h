// The caller line handed over on standard input/output ("/FD"): a terminal, socket or pipe. While
// the door holds it, its descriptors are non-blocking and a terminal is raw, for the whole call:
// the idle port reset changes nothing on it. They are given back as the BBS handed them over when
// the line is destroyed, and at exit on a way out that skips that.
#pragma once

#include <memory>

#include "line/line.h"

// The line reading inFd and writing outFd (0 and 1 in the door), which stay open and owned by the
// caller of this; nullptr when either is not a terminal, socket or pipe.
std::unique_ptr<Line> OpenStandardIoLine(int inFd, int outFd);
