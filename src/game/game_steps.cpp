#include "game/game_steps.h"

#include <string>

namespace {

// What lays out what is missing of the door directory.
std::string InitAdvice(const Door& door) {
  return "kelvar --init " + door.files.DoorDirectory() + " adds what is missing";
}

}  // namespace

std::optional<StepAdvice> GameStep(const Door& door, int errorNumber, int errorLine) {
  switch (errorLine) {
    case 10: {
      StepAdvice step{"reading the game's settings SYSOP.CFG", ""};
      if (errorNumber == 53)
        step.advice = "put SYSOP.CFG in the door directory: " + InitAdvice(door);
      if (errorNumber == 62)
        step.advice = "SYSOP.CFG needs five lines; lines 1 and 2 say where the bulletins go";
      return step;
    }
    case 20:
      return StepAdvice{"writing the visit log QUIZMO.LOG", ""};
    case 30: {
      StepAdvice step{"reading the question file KELVAR.DAT", ""};
      if (errorNumber == 53 || errorNumber == 62 || errorNumber == 63)
        step.advice =
            "build it with kelvar-questions import and check it with kelvar-questions "
            "check; " +
            InitAdvice(door);
      return step;
    }
    case 40:
      return StepAdvice{"reading or saving the players file PLAYERS.DAT", ""};
    case 50:
      return StepAdvice{
          "updating the top ten (QUIZMO1.BUL and the bulletins QUIZMO1.BLT and "
          "QUIZMO1G.BLT)",
          ""};
    case 55:
      return StepAdvice{"entering the caller's month score in the league's queue LEAGUE.QUE", ""};
    case 60: {
      StepAdvice step{"reading where SYSOP.CFG sends the bulletins", ""};
      if (errorNumber == 53)
        step.advice = "put SYSOP.CFG in the door directory: " + InitAdvice(door);
      if (errorNumber == 62) step.advice = "SYSOP.CFG lines 1 and 2 say where the bulletins go";
      return step;
    }
    default:
      return std::nullopt;
  }
}
