// The program-wide single values live here, with the reset that gives every test the state of a
// freshly started process.
#include "game/program_state.h"

#include "bbs/door_context.h"
#include "door/input_engine.h"
#include "door/sysop_keys.h"
#include "game/game_state.h"
#include "platform/ansi_console.h"
#include "platform/dos_environment.h"
#include "platform/process_end.h"
#include "platform/text_screen.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "serial/serial_port.h"

GameState game;
std::string topTenBulletin;
std::string inputText;
int16_t suppressNewline = 0;
bool inputTimedOut = false;
int16_t chatActive = 0;
int16_t literalNext = 0;
int16_t helpLineShown = 0;

void ResetProgramState() {
  door = DoorContext{};
  game = GameState{};
  topTenBulletin.clear();
  inputText.clear();
  suppressNewline = 0;
  inputTimedOut = false;
  chatActive = 0;
  literalNext = 0;
  helpLineShown = 0;
  errorLabel = 0;
  dosVersion = {6, 22};
  SetCommandTailText("");
  ScreenReset();
  ConsoleReset();
  SerialPort::ResetState();
}
