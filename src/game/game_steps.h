// The game's labelled steps: their location labels, and the account of each for the report that
// tells a sysop with no local console why a fatal error ended the door: what the step was doing
// and what to do about it.
#pragma once

#include <cstdint>

#include "door/door.h"
#include "door/location_label.h"

// The game's own list; its numbers repeat some of the door's, and the label says whose it is.
enum class GameLabel : int16_t {
  kSysopConfig = 10,   // SYSOP.CFG read at the start
  kVisitLog = 20,      // QUIZMO.LOG
  kQuestionFile = 30,  // KELVAR.DAT
  kPlayersFile = 40,   // PLAYERS.DAT
  kTopTenUpdate = 50,  // QUIZMO1.BUL and the bulletins written
  kLeagueQueue = 55,   // LEAGUE.QUE
  kBulletinCopy = 60,  // SYSOP.CFG's bulletin destinations, and the copies
  kTopTenShown = 80,   // the top ten shown to the caller
};

constexpr LabelOwner OwnerOf(GameLabel) {
  return LabelOwner::kGame;
}

// What the game's step of that label number was doing.
StepAdvice GameStep(const Door& door, int errorNumber, int16_t label);
