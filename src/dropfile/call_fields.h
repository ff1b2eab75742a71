// The fields several drop files give the same way: the port line, the logon time and a local
// call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/local_date_time.h"
#include "core/text_helpers.h"
#include "dropfile/door_context.h"

// Minute of day of an HH:MM text: hours from its first two characters, minutes from its last two.
// A 12-hour time ("01:15 PM", "12:05 am") counts from midnight as its marker says.
int16_t MinuteOfDay(std::string_view text);

// logonTime as given and logonMinute from it.
void SetLogonTime(DoorContext& ctx, std::string_view hhmm);

// The call is local: connect speed "LOCAL".
void MakeLocal(DoorContext& ctx);

// Takes the port line, which goes back to the BBS as it was read. Only port 0 ("0", "COM0",
// "COM0:") says the call is local. Any other text leaves it remote: with "/FD" the caller is on
// standard I/O whatever the port says; on a serial line it names the COM port to open, and a port
// the machine does not have fails when start-up opens it.
void TakePort(DoorContext& ctx, std::string_view text);
