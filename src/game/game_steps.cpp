#include "game/game_steps.h"

#include <string>

#include "core/error_number.h"
#include "os/dos_files.h"

namespace {

// What lays out what is missing of the door directory.
std::string InitAdvice(const DosFileSystem& files) {
  return "kelvar --init " + files.DoorDirectory() + " adds what is missing";
}

}  // namespace

StepAdvice GameStep(const Door& door, int errorNumber, int16_t label) {
  switch (static_cast<GameLabel>(label)) {
    case GameLabel::kSysopConfig: {
      StepAdvice step{"reading the game's settings SYSOP.CFG", ""};
      if (errorNumber == kFileNotFound)
        step.advice = "put SYSOP.CFG in the door directory: " + InitAdvice(door.files);
      if (errorNumber == kInputPastEnd)
        step.advice = "SYSOP.CFG needs five lines; lines 1 and 2 say where the bulletins go";
      return step;
    }
    case GameLabel::kVisitLog:
      return StepAdvice{"writing the visit log QUIZMO.LOG", ""};
    case GameLabel::kQuestionFile: {
      StepAdvice step{"reading the question file KELVAR.DAT", ""};
      if (errorNumber == kFileNotFound || errorNumber == kInputPastEnd ||
          errorNumber == kBadRecordNumber)
        step.advice =
            "build it with kelvar-questions import and check it with kelvar-questions "
            "check; " +
            InitAdvice(door.files);
      return step;
    }
    case GameLabel::kPlayersFile:
      return StepAdvice{"reading or saving the players file PLAYERS.DAT", ""};
    case GameLabel::kTopTenUpdate:
      return StepAdvice{
          "updating the top ten (QUIZMO1.BUL and the bulletins QUIZMO1.BLT and "
          "QUIZMO1G.BLT)",
          ""};
    case GameLabel::kLeagueQueue:
      return StepAdvice{"entering the caller's month score in the league's queue LEAGUE.QUE", ""};
    case GameLabel::kBulletinCopy: {
      StepAdvice step{"reading where SYSOP.CFG sends the bulletins", ""};
      if (errorNumber == kFileNotFound)
        step.advice = "put SYSOP.CFG in the door directory: " + InitAdvice(door.files);
      if (errorNumber == kInputPastEnd)
        step.advice = "SYSOP.CFG lines 1 and 2 say where the bulletins go";
      return step;
    }
    case GameLabel::kTopTenShown:
      return {"showing the top ten", ""};
  }
  return {"running the door", ""};
}
