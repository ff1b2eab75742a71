// The fatal-error trap: a banner on the local screen, one line in TESSEL.ERR, the end of the
// process (exit code 1, see README) without writing the drop file back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The text of an error number ("File not found" for 53; "Undefined error" when not listed).
std::string ErrorText(int errorNumber);
// The TESSEL.ERR line for an error at the current date and time, without its line end.
std::string ErrorLogLine(int errorNumber, int errorLine);

[[noreturn]] void ErrorTrap(int errorNumber, int errorLine);

// The exit code of a fatal end.
constexpr int kFatalExitCode = 1;

// Runs the door's body to its end: ProcessEnd gives the exit code; a DosError escaping any
// procedure goes through ErrorTrap with the current location label.
int RunGuarded(const std::function<void()>& body);
