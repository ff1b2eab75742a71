// The one way the door's process ends: ExitDoor, ErrorTrap and the carrier-loss path throw
// ProcessEnd, which only the session's guarded run (main, tests) catches. File and device failures
// throw DosError with the error number of the error-trap table; the guarded run turns it into
// ErrorTrap with the session's current location label.
#pragma once

#include <string>

#include "core/error_number.h"

struct ProcessEnd {
  int exitCode;
};

// The exit code of a fatal end.
constexpr int kFatalExitCode = 1;

struct DosError {
  int number;           // error number of the error-trap table (kFileNotFound, kDiskFull ...)
  std::string detail;   // what was being done, for the sysop; never shown to callers
  int systemError = 0;  // the errno value behind it; 0 when the door found the problem itself
};

[[noreturn]] void ThrowDosError(ErrorNumber number, std::string detail);

// A start-up that cannot serve the caller ends the process with the exit code of a fatal end, so
// that the BBS can tell it from a visit that ended normally.
[[noreturn]] void EndStartup();

// Maps an errno value to the door's error number (ENOENT 53, ENOSPC 61, EACCES 70 ...).
ErrorNumber DosErrorNumberFor(int errnoValue);
