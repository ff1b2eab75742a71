// GTUSER.BBS: one line of blank-separated fields. It is never written back.
#pragma once

#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// The record with GTUSER.BBS's fields: a security letter, first and last name, an unused field,
// the speed, the terminal, the last call date, two minute counts and the logon time. The minutes
// left count from the logon to settings.now. An empty file or one with fewer than nine fields is
// refused. The port and node come from the configuration file (ApplyGtuserPortAndNode).
DropFileRead ParseGtuserBbs(std::string_view bytes, DoorContext ctx,
                            const DropFileSettings& settings);
