// The command tail and its switches. The configuration file name is the first blank-separated
// word; the switches are looked for only in the tail after it (so a path such as
// /usr/local/bbs/door.cfg selects nothing), except that a first word of exactly "LOCAL" selects
// local mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The tail as DOS hands it over from the program's arguments: joined by blanks, upper-cased,
// leading blanks removed.
std::string CommandTailOf(int argc, const char* const* argv);
// The same for a tail given as one text.
std::string CommandTailOf(std::string_view text);

// The configuration file name: everything before the first blank.
std::string TailConfigFile(const std::string& tail);
// The tail after the configuration file name.
std::string TailSwitches(const std::string& tail);
// Local mode ("LOCAL").
bool TailSelectsLocal(const std::string& tail);
// The standard-I/O line ("/FD").
bool TailSelectsFossil(const std::string& tail);
// The interrupt line for the directly driven UART, only when the switches contain "/" or "*":
// with "%IRQ%" the number in irqVariable (the environment variable IRQ), else the number formed by
// the two characters after the first "/" of the switches. 0 otherwise (the port's default).
int16_t TailIrq(const std::string& tail, const std::string& irqVariable);
