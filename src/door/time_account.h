// The door's own side of the time accounting: the minute the visit entered the door and the
// minutes since, as the last count (RefreshStatus) left them. The caller's minutes left and used
// are the record's, since the drop files carry them.
#pragma once

#include <cstdint>

struct TimeAccount {
  int16_t doorStartMinute = 0;  // the minute of the day start-up ran
  int16_t nowMinute = 0;        // the minute of the last count, past 1439 after midnight
  int16_t minutesInDoor = 0;
};
