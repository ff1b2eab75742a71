// DOOR.SYS: 52 lines, of which the door reads the call, the caller's account and the time left,
// and writes them back with the lines it only passes on.
#pragma once

#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The record with DOOR.SYS's fields. A file without line 19 (the minutes left) is refused.
DropFileRead ParseDoorSys(std::string_view bytes, DoorContext ctx,
                          const DropFileSettings& settings);

// DOOR.SYS as it goes back: as many lines as it came with, so a short file gets no lines it did
// not have (every file the reader took holds line 19).
std::string FormatDoorSys(const DoorContext& ctx);
