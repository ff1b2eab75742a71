// CALLINFO.BBS: 36 lines; the connect speed comes as a one-digit code for the usual speeds.
#pragma once

#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The record with CALLINFO.BBS's fields. A file without line 5 (the minutes left) is refused.
DropFileRead ParseCallinfoBbs(std::string_view bytes, DoorContext ctx,
                              const DropFileSettings& settings);

// CALLINFO.BBS as it goes back: 36 lines, the speed as its code where it has one.
std::string FormatCallinfoBbs(const DoorContext& ctx);
