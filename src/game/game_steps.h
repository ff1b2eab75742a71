// The game's account of its labelled steps, for the report that tells a sysop with no local
// console why a fatal error ended the door: what the step was doing and what to do about it.
#pragma once

#include <optional>

#include "door/door.h"

// Nothing for a label the game does not own (the screens, the top ten shown, the drop file).
std::optional<StepAdvice> GameStep(const Door& door, int errorNumber, int errorLine);
