// The one place a test connects a remote caller to a session without start-up: the caller's
// terminal as start-up found it and the test machine's scripted line open. Each test says only
// what differs from an ANSI colour caller on standard I/O with the local display on:
//   ConnectCaller(door, {.ansi = false, .standardIo = false, .watchCarrier = true});
#pragma once

#include "door/door.h"

struct CallerConnection {
  bool ansi = true;  // the terminal answered the ANSI probe
  bool color = true;
  bool localDisplay = true;  // the sysop's screen follows the visit
  bool standardIo = true;    // the line handed over on standard I/O, else the serial port
  int comPort = 1;
  int16_t cursorRow = 1;
  int16_t cursorCol = 1;
  // Through the session's own choice of line (`OpenCallerLine`, the telnet and charset filters and
  // the FOSSIL check included) rather than the port opened directly as asked above.
  bool asStartUpChooses = false;
  bool recordOpened = false;  // lineSetup.opened set, as start-up records an opened line
  bool watchCarrier = false;  // the carrier-loss path armed, as start-up leaves it
};

// True when the line opened.
inline bool ConnectCaller(Door& door, const CallerConnection& connection = {}) {
  door.terminal.isLocal = false;
  door.terminal.localDisplay = connection.localDisplay;
  door.terminal.ansiDetected = connection.ansi;
  door.terminal.useColor = connection.color;
  door.terminal.cursorRow = connection.cursorRow;
  door.terminal.cursorCol = connection.cursorCol;
  bool opened = connection.asStartUpChooses
                    ? door.OpenCallerLine()
                    : door.terminal.port.Open(
                          {.standardIo = connection.standardIo, .comPort = connection.comPort});
  if (connection.recordOpened) door.lineSetup.opened = opened;
  if (connection.watchCarrier) {
    door.terminal.port.SetCarrierLossHandler([&door] { door.CarrierLost(); });
    door.terminal.port.ArmCarrierLoss();
  }
  return opened;
}
