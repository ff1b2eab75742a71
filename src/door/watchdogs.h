// The three watchdogs of a visit: the time limit, the inactivity timeout (with the idle port
// reset) and carrier loss.
#pragma once

#include <cstdint>

void CheckTimeLimits(int32_t& lastKeyTime);
[[noreturn]] void CarrierLost();
