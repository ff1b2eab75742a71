// A local date and time of day, as the machine's clock gives it.
#pragma once

#include <cstdint>

// Seconds and minutes in a day, for the clocks that count across midnight.
constexpr int32_t kSecondsPerDay = 86400;
constexpr int kMinutesPerDay = 1440;

struct LocalDateTime {
  int year = 1994;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
