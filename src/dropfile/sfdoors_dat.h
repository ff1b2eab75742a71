// SFDOORS.DAT: 33 lines; the logon comes as seconds after midnight.
#pragma once

#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The record with SFDOORS.DAT's fields; today's date and the time of day from settings.now. A
// file without line 7 (the minutes left) is refused.
DropFileRead ParseSfdoorsDat(std::string_view bytes, DoorContext ctx,
                             const DropFileSettings& settings);

// SFDOORS.DAT as it goes back: 32 lines, and line 33 when it was there.
std::string FormatSfdoorsDat(const DoorContext& ctx);
