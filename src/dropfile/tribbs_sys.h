// TRIBBS.SYS: 18 lines; this format keeps the blanks of most of its lines.
#pragma once

#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The record with TRIBBS.SYS's fields; the logon from settings.now. A file without line 7 (the
// minutes left) is refused.
DropFileRead ParseTribbsSys(std::string_view bytes, DoorContext ctx,
                            const DropFileSettings& settings);

// TRIBBS.SYS as it goes back: 18 lines.
std::string FormatTribbsSys(const DoorContext& ctx);
