#include "door/watchdogs.h"

#include <string>

#include "bbs/door_context.h"
#include "bbs/door_startup.h"
#include "door/exit_door.h"
#include "door/input_engine.h"
#include "platform/ansi_console.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "screen/machine_services.h"
#include "screen/output.h"
#include "serial/serial_port.h"

namespace {

constexpr int32_t kInactivityLimit = 300;
constexpr int kTimeThreshold = 2;
constexpr int32_t kSecondsPerDay = 86400;

bool InPortResetWindow(int32_t idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

// "Keyboard timeout after 5.0 minutes . . ." for the 300-second limit.
std::string KeyboardTimeoutText() {
  return "Keyboard timeout after " + Decimal(kInactivityLimit / 60) + "." +
         Decimal(kInactivityLimit % 60 * 100 / 60) + " minutes . . .";
}

// Closes and reopens the caller line as start-up opened it; the caller is not hung up.
void ResetPort() {
  SerialPort::DisarmCarrierLoss();
  SerialPort::Close();
  Delay(2);
  // A line that will not open again has lost the caller.
  if (!OpenCallerLine()) CarrierLost();
  if (SerialPort::NoCarrier() != 0) CarrierLost();
  SerialPort::ArmCarrierLoss();
  door.isLocal = 0;
}

}  // namespace

void CheckTimeLimits(int32_t& lastKeyTime) {
  if (lastKeyTime < 1) lastKeyTime = ClockSeconds();
  int32_t idle = ClockSeconds() - lastKeyTime;
  if (idle < 0) idle += kSecondsPerDay;

  if (idle > kInactivityLimit) {
    NewLines(2);
    PrintAt(KeyboardTimeoutText(), 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    Delay(3);
    ExitDoor("Y");
  }
  if (door.timeLeft < kTimeThreshold) {
    NewLines(1);
    PrintAt("Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    ExitDoor("Y");
  }
  ScreenMoveCursor(door.cursorRow, door.cursorCol);
  if (door.isLocal == 0 && InPortResetWindow(idle)) ResetPort();
}

void CarrierLost() {
  // The line is gone: notices raised by this routine's own output are not acted on again.
  SerialPort::DisarmCarrierLoss();
  if (door.localDisplay == kTrue) {
    ClearScreen(0);
    ScreenSetColor(12, 0);
    ScreenMoveCursor(10, 20);
    ConsoleWrite("Carrier lost ...");
    ScreenSetColor(11, 0);
    ConsoleWrite(" Loading " + door.bbsName + "\r\n");
  }
  ExitDoor("N");
}
