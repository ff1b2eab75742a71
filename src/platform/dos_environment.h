// What DOS hands a program: the command tail and the version number.
#pragma once

#include <string>

// Builds the command tail from the arguments as DOS hands it over: joined by blanks, upper-cased,
// leading blanks removed.
void SetCommandTail(int argc, const char* const* argv);
void SetCommandTailText(const std::string& tail);
const std::string& CommandTail();

// The DOS version the door reports: a constant that passes the start-up check (tests may set
// another).
struct DosVersionNumber {
  int major;
  int minor;
};
extern DosVersionNumber dosVersion;
