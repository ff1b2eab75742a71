// A local date and time of day, as the machine's clock gives it.
#pragma once

struct LocalDateTime {
  int year = 1994;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
