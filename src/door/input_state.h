// What the input engine keeps from one entry to the next: the inactivity clock, which the
// watchdogs read, and whether the last entry ended by its own timeout.
#pragma once

#include <cstdint>

struct InputState {
  // The time of day in seconds of the last key, the caller's or the sysop's (0: not yet set).
  int32_t lastKeyTime = 0;
  // The last GetInput ended by its own timeout: asking again, with no key since, keeps
  // lastKeyTime, so that a prompt that asks again still times out.
  bool lastTimedOut = false;
};
