// DORINFOn.DEF: 13 lines; the node is the digit n of the file's name.
#pragma once

#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The record with DORINFOn.DEF's fields; the node from the digit of settings.path. A file without
// line 12 (the minutes left) is refused.
DropFileRead ParseDorinfoDef(std::string_view bytes, DoorContext ctx,
                             const DropFileSettings& settings);

// DORINFOn.DEF as it goes back: 12 lines, and line 13 when it was there.
std::string FormatDorinfoDef(const DoorContext& ctx);
