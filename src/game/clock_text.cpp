#include "game/clock_text.h"

#include "platform/machine.h"
#include "platform/text_helpers.h"

std::string DateText() {
  LocalDateTime now = TheMachine().Now();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + Decimal(now.year);
}

std::string MonthText() {
  LocalDateTime now = TheMachine().Now();
  return TwoDigits(now.month) + "-" + Decimal(now.year);
}

std::string TimeText() {
  return ShortTimeText() + ":" + TwoDigits(TheMachine().Now().second);
}

std::string ShortTimeText() {
  LocalDateTime now = TheMachine().Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}
