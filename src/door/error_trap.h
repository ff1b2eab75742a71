// The fatal-error trap: a banner on the local screen, one line in TESSEL.ERR, the end of the
// process (exit code 1, see README) without writing the drop file back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The text of an error number ("File not found" for 53; "Undefined error" when not listed).
std::string ErrorText(int errorNumber);
// The TESSEL.ERR line for an error at the current date and time, without its line end.
std::string ErrorLogLine(int errorNumber, int errorLine);

[[noreturn]] void ErrorTrap(int errorNumber, int errorLine);

// The big "ERROR!" notice on the local screen only: a beep, the text area cleared, the banner
// in blinking bright white on red at row 8, column 20, and the text at row 20, column 20 in the
// current colour.
void ErrorNotice(std::string_view text);

// The exit code of a fatal end.
constexpr int kFatalExitCode = 1;

// Runs the door's body to its end: ProcessEnd gives the exit code; a DosError escaping any
// procedure goes through ErrorTrap with the current location label, and so does any other
// exception (std::bad_alloc as 7 "Out of Memory", anything else as 5 "Illegal Function Call").
int RunGuarded(const std::function<void()>& body);
