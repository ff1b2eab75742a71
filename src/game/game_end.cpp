// The game end: the caller's score into the top ten, the closing screens, the bulletins copied to
// the BBS, the top-ten offer and the way out of the door.
#include <optional>
#include <string>

#include "game/trivia.h"
#include "os/command_interpreter.h"
#include "os/dos_files.h"

namespace {

constexpr int16_t kTopTenLabel = 50;
constexpr int16_t kBulletinCopyLabel = 60;

// What a command printed goes to the local screen only.
void ShowLocally(Door& door, const std::string& text) {
  if (door.ctx.localDisplay && !text.empty()) door.ConsoleWrite(text + "\r\n");
}

}  // namespace

void Trivia::EndGame() {
  door.SetVisitPhase(VisitPhase::kGameEnd);
  door.ClearScreen(0);
  door.ClearScreen(0);
  // A caller leaving before any game of this visit enters the score stored in the players file;
  // without a record the list stays as it is.
  door.errorLabel = kTopTenLabel;
  if (state.scoreLoaded) {
    UpdateTopTen(state.score);
  } else {
    std::optional<int32_t> stored = StoredScore();
    door.errorLabel = kTopTenLabel;
    if (stored)
      UpdateTopTen(*stored);
    else
      RewriteTopTen();
  }
  door.ShowFile("0006.DAT");
  door.Delay(2);
  door.ShowFile("0005.DAT");
  door.Delay(2);

  door.errorLabel = kBulletinCopyLabel;
  TextFileReader config(door.files.Path("SYSOP.CFG"));
  std::string ansiDestination = config.ReadLine();
  std::string plainDestination = config.ReadLine();
  ShowLocally(door, CommandCopy(door.files, "QUIZMO1G.BLT", ansiDestination));
  ShowLocally(door, CommandCopy(door.files, "QUIZMO1.BLT", plainDestination));

  door.ShowTopTen(true);
  ShowLeagueStandings();
  door.ClearScreen(0);
  door.ExitDoor(Goodbye::kShow);
}
