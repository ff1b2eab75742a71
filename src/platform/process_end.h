// The one way the door's process ends: ExitDoor, ErrorTrap and the carrier-loss path throw
// ProcessEnd, which only main (and tests) catch. File and device failures throw DosError with the
// error number of the error-trap table; the guarded run turns it into ErrorTrap.
#pragma once

#include <cstdint>
#include <string>

struct ProcessEnd {
  int exitCode;
};

struct DosError {
  int number;          // error number of the error-trap table (53 file not found, 61 disk full ...)
  std::string detail;  // what was being done, for the error log's reader; never shown to callers
};

[[noreturn]] void ThrowDosError(int number, std::string detail);

// Maps an errno value to the door's error number (ENOENT 53, ENOSPC 61, EACCES 70 ...).
int DosErrorNumberFor(int errnoValue);

// The location label of the last labelled step passed; ErrorTrap logs it with the error.
extern int16_t errorLabel;
