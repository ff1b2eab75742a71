// The game end: the caller's score into the top ten, the closing screens, the bulletins copied to
// the BBS, the top-ten offer and the way out of the door.
#include <optional>
#include <string>

#include "core/text_helpers.h"
#include "game/game_steps.h"
#include "game/trivia.h"
#include "os/command_interpreter.h"
#include "os/dos_files.h"

namespace {

// What a command printed goes to the local screen only.
void ShowLocally(CallerTerminal& terminal, const std::string& text) {
  if (terminal.localDisplay && !text.empty()) terminal.ConsoleWrite(text + "\r\n");
}

// A bulletin that did not reach the BBS is the sysop's to mend, also when nobody watches the local
// screen; the visit goes on.
void CopyBulletin(Door& door, const std::string& bulletin, const std::string& destination,
                  int configLine) {
  CopyOutcome outcome = CommandCopy(door.files, bulletin, destination);
  ShowLocally(door.terminal, outcome.printed);
  if (outcome.copied) return;
  door.ReportToSysop("copying the top-ten bulletin " + bulletin + " to \"" + destination +
                     "\" (SYSOP.CFG line " + Decimal(configLine) + "): " + outcome.failure +
                     " — point that line at a folder or file the door's user may write");
}

}  // namespace

void Trivia::EndGame() {
  door.SetVisitPhase(VisitPhase::kGameEnd);
  door.ClearScreen(0);
  door.ClearScreen(0);
  // A caller leaving before any game of this visit enters the score stored in the players file;
  // without a record the list stays as it is.
  door.errorTrap.label = GameLabel::kTopTenUpdate;
  if (state.scoreLoaded) {
    UpdateTopTen(state.score);
  } else {
    std::optional<int32_t> stored = StoredScore();
    door.errorTrap.label = GameLabel::kTopTenUpdate;
    if (stored)
      UpdateTopTen(*stored);
    else
      RewriteTopTen();
  }
  door.ShowFile("0006.DAT");
  door.terminal.Delay(2);
  door.ShowFile("0005.DAT");
  door.terminal.Delay(2);

  door.errorTrap.label = GameLabel::kBulletinCopy;
  TextFileReader config(door.files.Path("SYSOP.CFG"));
  std::string ansiDestination = config.ReadLine();
  std::string plainDestination = config.ReadLine();
  CopyBulletin(door, "QUIZMO1G.BLT", ansiDestination, 1);
  CopyBulletin(door, "QUIZMO1.BLT", plainDestination, 2);

  ShowTopTen(true);
  ShowLeagueStandings();
  door.ClearScreen(0);
  door.LeaveDoor(Goodbye::kShow);
}
