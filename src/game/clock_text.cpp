#include "game/clock_text.h"

#include "core/text_helpers.h"

std::string DateText(const LocalDateTime& when) {
  return TwoDigits(when.month) + "-" + TwoDigits(when.day) + "-" + Decimal(when.year);
}

std::string MonthText(const LocalDateTime& when) {
  return TwoDigits(when.month) + "-" + Decimal(when.year);
}

std::string TimeText(const LocalDateTime& when) {
  return HhMm(when) + ":" + TwoDigits(when.second);
}
