// What the error trap reports when a step fails: the last labelled step passed, what the failing
// operation was doing, what the sysop can do about it, and the game's account of its own labels.
// The session keeps one; the steps write into it as they go.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "door/location_label.h"

// What a labelled step of the program was doing when it failed, and what the sysop can do.
struct StepAdvice {
  std::string doing;   // "reading the question file KELVAR.DAT"
  std::string advice;  // "build it with kelvar-questions import"; "" for the error's own advice
};
// The game's account of one of its own labelled steps (a label the game owns, by its number).
using StepAccount = std::function<StepAdvice(int errorNumber, int16_t gameLabel)>;

struct ErrorTrapNotes {
  LocationLabel label;  // the location label of the last labelled step passed
  std::string detail;   // what the failed operation was doing, shown under the banner
  // What the sysop can do about the failure at hand, set where the failing step knows better
  // than its location label's advice.
  std::string advice;
  // Set by the game: what its own labels name in the report of a fatal error.
  StepAccount gameSteps;
};
