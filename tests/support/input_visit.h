// Helpers for the tests of key input, the watchdogs and the sysop keys: a remote ANSI caller on
// an open line with the carrier watch armed, as start-up leaves a DOOR.SYS call, and a GetInput
// call run as the door runs it.
#pragma once

#include <functional>
#include <string>

#include "door/door.h"
#include "support/connected_caller.h"
#include "support/door_test.h"

class InputVisitTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.identity.title = "KELVAR TRIVIA ";
    door.identity.version = "Version 1.0";
    door.ctx.bbsName = "Test BBS";
    door.ctx.fullName = "JOHN SMITH";
    door.ctx.connectSpeed = "38400";
    door.ctx.timesOn = 3;
    door.ctx.dropFileKind = DropFileKind::DoorSys;
    door.ctx.dropFilePath = "DOOR.SYS";
    door.lineSetup.useFossil = true;
    door.ctx.comPort = 1;
    ConnectCaller(door, {.recordOpened = true, .watchCarrier = true});
    StartAt(10, 0, 0, 60);
  }

  // The visit starts now, at that time of day, with that many minutes left.
  void StartAt(int hour, int minute, int second, int minutesLeft) {
    machine.SetNow(1994, 12, 21, hour, minute, second);
    door.ctx.logonMinute = static_cast<int16_t>(hour * 60 + minute);
    door.timeAccount.doorStartMinute = door.ctx.logonMinute;
    door.ctx.minutesLeftAtEntry = static_cast<int16_t>(minutesLeft);
    door.RefreshStatus();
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
  void LineEntry(int32_t timeout = 0) {
    entry = door.GetInput(
        {.timeoutSeconds = timeout, .echoFg = kLightGreen, .promptFg = kLightCyan, .echo = true});
  }

  // Lets every scripted byte and key come due, then throws them away (between cases of a table).
  void DiscardPending() {
    machine.Advance(60);
    door.terminal.port.PurgeInput();
    while (!machine.ReadLocalKey().empty()) {
    }
  }

  // Seconds of the virtual clock that have passed since the test began.
  double Elapsed() const { return machine.ElapsedSeconds(); }

  bool returned = false;
  InputEntry entry;  // what the last GetInput of the test returned
};
