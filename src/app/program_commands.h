// What the kelvar program does with its arguments before it is a door: the usage, the version, and
// laying out a new door directory. None of these touches a door directory unless told to lay one
// out.
#pragma once

#include <optional>

// The exit code of a command line the program does not understand.
constexpr int kUsageExitCode = 2;

// Runs the program command the arguments name ("--help", "-h", "--version", "--init DIR"), or
// refuses a command line with no arguments or an unknown option with the usage on standard error.
// Returns the exit code, or nothing when the arguments start a visit.
std::optional<int> RunProgramCommand(int argc, const char* const* argv);
