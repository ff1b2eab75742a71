// USERINFO.DAT: 19 lines that come with a DOOR.SYS in the same directory. That one is read first;
// USERINFO.DAT then overrides what it holds. Only USERINFO.DAT goes back.
#pragma once

#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The path of the DOOR.SYS read before the USERINFO.DAT at userinfoPath: the same directory.
std::string UserinfoDoorSysPath(std::string_view userinfoPath);

// The record with USERINFO.DAT's fields over those fromDoorSys holds (what ParseDoorSys gave for
// the DOOR.SYS at UserinfoDoorSysPath). A file without line 8 (the minutes left) is refused.
DropFileRead ParseUserinfoDat(std::string_view bytes, DoorContext fromDoorSys,
                              const DropFileSettings& settings);

// USERINFO.DAT as it goes back: 19 lines.
std::string FormatUserinfoDat(const DoorContext& ctx);
