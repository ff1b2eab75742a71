#include "door/exit_door.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "door/watchdogs.h"
#include "game/program_state.h"
#include "platform/dos_environment.h"
#include "platform/process_end.h"
#include "serial/serial_port.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

const std::string R = "\x1b[0m";
const std::string kYellow = "\x1b[1;33;40m";
const std::string kLightRed = "\x1b[1;31;40m";
const std::string kLightCyan = "\x1b[1;36;40m";
const std::string kLightMagenta = "\x1b[1;35;40m";
const std::string kWhite = "\x1b[1;37;40m";

class ExitDoorTest : public DoorTest {
 protected:
  // A remote caller on an open line, the cursor at the top left.
  void RemoteCall() {
    SetCommandTailText("DOOR.CFG");
    door.isLocal = 0;
    door.localDisplay = kTrue;
    door.useColor = kTrue;
    door.bbsName = "  Kelvar BBS ";
    door.cursorRow = 1;
    door.cursorCol = 1;
    int16_t status = 0;
    SerialPort::Open(1, status, 0, 0, 0, 3, 0);
    door.portOpened = true;
  }
  // A DOOR.SYS call that has been read.
  void DoorSysCall() {
    RemoteCall();
    CopyFixture("dropfiles/door.sys", "DOOR.SYS");
    door.dropFilePath = "DOOR.SYS";
    ASSERT_EQ(Run(ReadDoorSys), 0);
    door.isLocal = 0;
  }
  int Exit(std::string_view mode) {
    return Run([&] { ExitDoor(mode); });
  }
};

TEST_F(ExitDoorTest, GoodbyeLinesAreCentredForEveryTitleLength) {
  const std::string t13 = "KELVAR TRIVIA";
  const std::string t14 = "KELVAR TRIVIA ";
  const std::string t15 = "KELVAR TRIVIA!!";
  const std::string t70(70, 'T');
  const std::string plainBbs =
      std::string(22, ' ') + "Please wait while Kelvar BBS reloads." + " \r\n";
  const std::string ansiBbs = "\x1b[4;21f" + kLightCyan + "Please wait while " + R + kLightMagenta +
                              "Kelvar BBS" + R + kLightCyan + " reloads." + R + "\x1b[4;58f" +
                              kWhite + " " + R + "\r\n";
  auto ansiTitle = [&](int col, const std::string& title) {
    return "\x1b[2;" + std::to_string(col) + "f" + kYellow + "Thank you for using " + R +
           kLightRed + title + R + kYellow + R + "\r\n";
  };
  const struct {
    std::string title;
    bool ansi;
    std::string sent;
  } cases[] = {
      // Measures 33, 34, 35: 23.5 gives 24 spaces, 23 gives 23, 22.5 gives 22.
      {t13, false, std::string(24, ' ') + "Thank you for using " + t13 + "\r\n"},
      {t14, false, std::string(23, ' ') + "Thank you for using " + t14 + "\r\n"},
      {t15, false, std::string(22, ' ') + "Thank you for using " + t15 + "\r\n"},
      // The measure is capped at 78; the title itself is not cut.
      {t70, false, " Thank you for using " + t70 + "\r\n"},
      {t13, true, ansiTitle(23, t13)},
      {t14, true, ansiTitle(23, t14)},
      {t15, true, ansiTitle(22, t15)},
      {t70, true, ansiTitle(1, t70)},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    RemoteCall();
    door.doorTitle = c.title;
    door.ansiDetected = c.ansi ? kTrue : kFalse;
    door.dropFileKind = DropFileKind::GtuserBbs;
    machine.sent.clear();
    EXPECT_EQ(Exit("y"), 0);
    EXPECT_EQ(machine.sent, "\r\n" + c.sent + "\r\n" + (c.ansi ? ansiBbs : plainBbs))
        << c.title.size() << (c.ansi ? " ansi" : " plain");
  }
  EXPECT_EQ(machine.lineCloses, 8);
}

TEST_F(ExitDoorTest, TheDropFileIsWrittenBackAfterTheGoodbye) {
  DoorSysCall();
  TenMinuteVisit();
  EXPECT_EQ(Exit("Y"), 0);
  EXPECT_EQ(ReadFile("DOOR.SYS"), DropFixture("door.golden"));
  EXPECT_NE(machine.sent.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(machine.lineCloses, 1);
}

TEST_F(ExitDoorTest, CarrierLossWritesTheDropFileWithoutGoodbye) {
  DoorSysCall();
  door.securityLevel = 77;
  SerialPort::SetCarrierLossHandler(CarrierLost);
  SerialPort::ArmCarrierLoss();
  machine.DropCarrier();
  int exitCode = Run([] {
    SerialPort::DataAvailable();
    ADD_FAILURE() << "the carrier loss went unnoticed";
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(SplitLines(ReadFile("DOOR.SYS"))[14], "77");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(ScreenRow(row).find("Thank you"), std::string::npos) << row;
}

TEST_F(ExitDoorTest, ALineThatDropsDuringTheGoodbyeRaisesNoSecondExit) {
  DoorSysCall();
  TenMinuteVisit();
  SerialPort::SetCarrierLossHandler([] { throw ProcessEnd{9}; });
  SerialPort::ArmCarrierLoss();
  machine.DropCarrier();
  EXPECT_EQ(Exit("Y"), 0);
  EXPECT_EQ(ReadFile("DOOR.SYS"), DropFixture("door.golden"));
}

TEST_F(ExitDoorTest, LocalOnTheCommandLineWritesNothing) {
  const struct {
    std::string tail;
    bool local;
  } cases[] = {
      {"LOCAL", true},
      {"DOOR.CFG LOCAL", true},
      {"/USR/LOCAL/BBS/DOOR.CFG", false},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    DoorSysCall();
    door.securityLevel = 77;
    door.isLocal = 1;
    door.portOpened = false;
    SetCommandTailText(c.tail);
    machine.sent.clear();
    EXPECT_EQ(Exit("Y"), 0) << c.tail;
    EXPECT_EQ(ReadFile("DOOR.SYS") == DropFixture("door.sys"), c.local) << c.tail;
    EXPECT_EQ(ScreenRow(2).rfind("Returning you to DOS", 0) == 0, c.local) << c.tail;
    EXPECT_EQ(machine.sent, "") << c.tail;
  }
  EXPECT_EQ(machine.lineCloses, 0);
}

TEST_F(ExitDoorTest, WithoutADropFileTheSysopSeesTheErrorNotice) {
  const struct {
    int kind;
    bool notice;
  } cases[] = {
      {0, true},
      {11, true},
      {5, false},
      {static_cast<int>(DropFileKind::GtuserBbs), false},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    RemoteCall();
    door.dropFileKind = static_cast<DropFileKind>(c.kind);
    double before = machine.ElapsedSeconds();
    EXPECT_EQ(Exit("N"), 0) << c.kind;
    bool shown = ScreenRow(20).substr(19, 27) == "Error writing System File!!";
    EXPECT_EQ(shown, c.notice) << c.kind;
    EXPECT_EQ(ScreenRow(8).find('#') != std::string::npos, c.notice) << c.kind;
    EXPECT_NEAR(machine.ElapsedSeconds() - before, c.notice ? 3.96 : 0, 0.05) << c.kind;
  }
}

}  // namespace
