// The sysop's status rows 24-25 on the local screen and the time accounting behind them.
#pragma once

#include <cstdint>

// 1 while the help version of the status rows is shown.
extern int16_t helpLineShown;

// Recomputes the time counters; when the local display is on, redraws the status version.
void RefreshStatus();
// Shows the help version if it is not shown, else the status version.
void ToggleHelpLine();
