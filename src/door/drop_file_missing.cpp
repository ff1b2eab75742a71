#include "bbs/drop_files.h"
#include "platform/ansi_console.h"
#include "platform/machine.h"
#include "platform/text_screen.h"
#include "screen/error_trap.h"
#include "screen/machine_services.h"

// No caller is connected yet, so the notice goes to the local screen only.
void DropFileMissing(int locationLabel) {
  ScreenClearTextArea();
  TheMachine().LocalBeep();
  ScreenSetColor(12, 0);
  ScreenMoveCursor(19, 20);
  ConsoleWrite("Error reading System File!!");
  ScreenSetColor(15, 0);
  Delay(4);
  ErrorTrap(53, locationLabel);
}
