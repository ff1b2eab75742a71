/*
 * Checks for a hang-up once per call, so a wait must keep calling it.
 */
#include "door/hang_up.h"

#include "door/exit_door.h"
#include "door/watchdogs.h"
#include "serial/hangup_signals.h"
#include "serial/serial_port.h"

void EndVisitIfHungUp() {
  if (SerialPort::IsOpen()) {
    // A pending signal skips the carrier query.
    if (HangupSignalled() || SerialPort::NoCarrier() != 0) CarrierLost();
  } else if (HangupSignalled()) {
    ExitDoor("N");
  }
}
