// Helpers for the tests of key input, the watchdogs and the sysop keys: a remote ANSI caller on
// an open line with the carrier watch armed, as start-up leaves a DOOR.SYS call, and a GetInput
// call run as the door runs it.
#pragma once

#include <functional>
#include <string>

#include "bbs/door_context.h"
#include "door/input_engine.h"
#include "door/watchdogs.h"
#include "screen/status_line.h"
#include "serial/serial_port.h"
#include "support/door_test.h"

class InputVisitTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.doorTitle = "KELVAR TRIVIA ";
    door.doorVersion = "Version 1.0";
    door.bbsName = "Test BBS";
    door.fullName = "JOHN SMITH";
    door.connectSpeed = "38400";
    door.timesOn = 3;
    door.dropFileKind = DropFileKind::DoorSys;
    door.dropFilePath = "DOOR.SYS";
    door.localDisplay = kTrue;
    door.ansiDetected = kTrue;
    door.useColor = kTrue;
    door.isLocal = 0;
    door.useFossil = 1;
    door.comPort = 1;
    door.cursorRow = 1;
    door.cursorCol = 1;
    StartAt(10, 0, 0, 60);
    door.portOpened = SerialPort::Open(1, door.fossilStatus, 0, 0, 0, 3, 1) == 1;
    SerialPort::SetCarrierLossHandler(CarrierLost);
    SerialPort::ArmCarrierLoss();
  }

  // The visit starts now, at that time of day, with that many minutes left.
  void StartAt(int hour, int minute, int second, int minutesLeft) {
    machine.SetNow(1994, 12, 21, hour, minute, second);
    door.logonMinute = static_cast<int16_t>(hour * 60 + minute);
    door.doorStartMinute = door.logonMinute;
    door.minutesLeftAtEntry = static_cast<int16_t>(minutesLeft);
    RefreshStatus();
  }

  // Runs body as the door would; returned tells whether it came back (rather than ending the
  // door).
  int Visit(const std::function<void()>& body) {
    returned = false;
    return Run([&] {
      body();
      returned = true;
    });
  }

  // A line entry as a menu asks for it: no length limit, echo on.
  static void LineEntry(int32_t timeout = 0) { GetInput(0, timeout, 10, 0, 0, "", 11, 0, 0, 0, 1); }

  // Lets every scripted byte and key come due, then throws them away (between cases of a table).
  void DiscardPending() {
    machine.Advance(60);
    SerialPort::PurgeInput();
    while (!machine.ReadLocalKey().empty()) {
    }
  }

  // Seconds of the virtual clock that have passed since the test began.
  double Elapsed() const { return machine.ElapsedSeconds(); }

  bool returned = false;
};
