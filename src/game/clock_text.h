// A date and time of day as the game writes them into its files.
#pragma once

#include <string>

#include "core/local_date_time.h"

// MM-DD-YYYY
std::string DateText(const LocalDateTime& when);
// MM-YYYY
std::string MonthText(const LocalDateTime& when);
// HH:MM:SS (HH:MM alone is HhMm)
std::string TimeText(const LocalDateTime& when);
