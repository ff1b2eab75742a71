// The switches of the command tail. The configuration file name is the first blank-separated
// word; the switches are looked for only in the tail after it (so a path such as
// /usr/local/bbs/door.cfg selects nothing), except that a first word of exactly "LOCAL" selects
// local mode.
#pragma once

#include <cstdint>
#include <string>

// The configuration file name: everything before the first blank.
std::string TailConfigFile(const std::string& tail);
// The tail after the configuration file name.
std::string TailSwitches(const std::string& tail);
// Local mode ("LOCAL").
bool TailSelectsLocal(const std::string& tail);
// The standard-I/O line ("/FD").
bool TailSelectsFossil(const std::string& tail);
// The interrupt line for the directly driven UART, only when the switches contain "/" or "*":
// with "%IRQ%" the number in the environment variable IRQ, else the number formed by the two
// characters after the first "/" of the switches. 0 otherwise (the port's default).
int16_t TailIrq(const std::string& tail);
