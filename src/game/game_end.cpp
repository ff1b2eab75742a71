#include "game/game_end.h"

#include <string>

#include "bbs/door_context.h"
#include "door/exit_door.h"
#include "door/prompts.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "game/top_ten.h"
#include "platform/ansi_console.h"
#include "platform/command_interpreter.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "screen/machine_services.h"
#include "screen/output.h"

namespace {

constexpr int16_t kTopTenLabel = 50;
constexpr int16_t kBulletinCopyLabel = 60;

// What a command printed goes to the local screen only.
void ShowLocally(const std::string& text) {
  if (door.localDisplay == kTrue && !text.empty()) ConsoleWrite(text + "\r\n");
}

// A caller leaving before any game of this visit enters the score stored in the players file;
// without a record the list stays as it is.
void EnterScore() {
  errorLabel = kTopTenLabel;
  if (!game.score.empty()) {
    UpdateTopTen(ToInt32(game.score));
    return;
  }
  std::string stored;
  bool known = StoredScore(stored);
  errorLabel = kTopTenLabel;
  if (known)
    UpdateTopTen(ToInt32(stored));
  else
    RewriteTopTen();
}

}  // namespace

void EndGame() {
  ClearScreen(0);
  ClearScreen(0);
  EnterScore();
  ShowFile("0006.DAT", 0);
  Delay(2);
  ShowFile("0005.DAT", 0);
  Delay(2);

  errorLabel = kBulletinCopyLabel;
  TextFileReader config("SYSOP.CFG");
  std::string ansiDestination = config.ReadLine();
  std::string plainDestination = config.ReadLine();
  ShowLocally(CommandCopy("QUIZMO1G.BLT", ansiDestination));
  ShowLocally(CommandCopy("QUIZMO1.BLT", plainDestination));

  ShowTopTen("Y");
  ClearScreen(0);
  ExitDoor("Y");
}
