// DOOR32.SYS: the 11-line drop file of today's BBSes, which hands the door an open line (a socket
// or a terminal) by its handle instead of a COM port. The door reads it and never writes it back
// (no BBS reads it after the door).
#pragma once

#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The record with DOOR32.SYS's fields: the comm type (0 local, 1 serial, 2 telnet) and the line's
// handle, the speed, the BBS's name and version, the user record, real name, alias, security
// level, minutes left (seconds when the BBS is WWIV), emulation (0 ASCII, 1 and above ANSI) and
// node. A file without line 9 (the time left) is refused.
DropFileRead ParseDoor32Sys(std::string_view bytes, DoorContext ctx,
                            const DropFileSettings& settings);

// Synchronet hands its socket over raw ("passthru"): it does telnet with the caller itself.
bool BbsDoesTelnet(const std::string& bbsSoftware);
