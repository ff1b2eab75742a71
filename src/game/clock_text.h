// Today's date and the time of day as the game writes them into its files.
#pragma once

#include <string>

// MM-DD-YYYY
std::string DateText();
// MM-YYYY
std::string MonthText();
// HH:MM:SS
std::string TimeText();
// HH:MM
std::string ShortTimeText();
