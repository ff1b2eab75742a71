#include <gtest/gtest.h>

#include <string>

#include "core/text_screen.h"
#include "door/door.h"
#include "dropfile/door_context.h"
#include "support/connected_caller.h"
#include "support/door_test.h"

namespace {

// An 80-column row with texts placed at 1-based columns.
struct ExpectedRow {
  std::string text = std::string(80, ' ');
  ExpectedRow& At(int col, const std::string& part) {
    text.replace(col - 1, part.size(), part);
    return *this;
  }
};

std::string Attrs(const TextScreen& screen, int row) {
  std::string attrs;
  for (int col = 1; col <= TextScreen::kCols; ++col) attrs += char(screen.At(row, col).attr);
  return attrs;
}

class StatusLineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.ctx.nodeNumber = 3;
    door.ctx.connectSpeed = "2400";
    door.ctx.errorCorrected = true;
    door.ctx.fullName = "JOHN DOE";
    door.identity.title = "KELVAR TRIVIA ";
    door.identity.version = "Version 1.0";
    door.ctx.logonTime = "09:50";
    door.ctx.lastCallDate = "12-20-94";
    door.ctx.securityLevel = 100;
    door.ctx.timesOn = 1234;
    door.ctx.uploads = 5;
    door.ctx.downloads = 7;
    door.ctx.dropFileKind = DropFileKind::DoorSys;
    door.timeAccount.doorStartMinute = 600;
    door.ctx.logonMinute = 590;
    door.ctx.minutesLeftAtEntry = 60;
    machine.SetNow(1994, 12, 21, 10, 15, 0);
    ASSERT_TRUE(ConnectCaller(door, {.color = false, .cursorRow = 12, .cursorCol = 34}));
  }

  void ExpectScreenHandedBack() {
    EXPECT_EQ(door.terminal.screen.areaTop, 1);
    EXPECT_EQ(door.terminal.screen.areaBottom, 23);
    EXPECT_EQ(door.terminal.screen.attr, 0x0F);
    EXPECT_EQ(door.terminal.screen.cursorRow, 12);
    EXPECT_EQ(door.terminal.screen.cursorCol, 34);
    EXPECT_TRUE(door.terminal.screen.cursorVisible);
    EXPECT_EQ(machine.sent, "");
  }
};

TEST_F(StatusLineTest, TimeAccountingCountsPastMidnightAndNeverGoesBelowZeroLeft) {
  struct Case {
    const char* what;
    int doorStart, logon, leftAtEntry, adjust, hour, minute;
    int nowMinute, inDoor, used, left;
  } cases[] = {
      {"door across midnight", 1430, 1420, 60, 0, 0, 5, 1445, 15, 25, 45},
      {"logon before midnight", 10, 1410, 60, 0, 0, 20, 20, 10, 50, 50},
      {"time taken away", 600, 600, 10, 20, 10, 5, 605, 5, 5, 0},
      {"exactly used up", 600, 600, 10, 5, 10, 5, 605, 5, 5, 0},
      {"time given", 600, 600, 10, -30, 10, 5, 605, 5, 5, 35},
  };
  for (const Case& c : cases) {
    door.timeAccount.doorStartMinute = static_cast<int16_t>(c.doorStart);
    door.ctx.logonMinute = static_cast<int16_t>(c.logon);
    door.ctx.minutesLeftAtEntry = static_cast<int16_t>(c.leftAtEntry);
    door.ctx.timeAdjust = static_cast<int16_t>(c.adjust);
    machine.SetNow(1994, 12, 22, c.hour, c.minute, 30);
    for (bool display : {true, false}) {
      door.terminal.localDisplay = display;
      door.RefreshStatus();
      EXPECT_EQ(door.timeAccount.nowMinute, c.nowMinute) << c.what;
      EXPECT_EQ(door.timeAccount.minutesInDoor, c.inDoor) << c.what;
      EXPECT_EQ(door.ctx.minutesUsed, c.used) << c.what;
      EXPECT_EQ(door.ctx.timeLeft, c.left) << c.what;
    }
  }
}

TEST_F(StatusLineTest, StatusVersionIsDrawnCellByCellOnRowsTwentyFourAndTwentyFive) {
  door.helpLineShown = true;
  door.RefreshStatus();
  ExpectedRow top;
  top.At(1, "3").At(3, "(2400E) JOHN DOE").At(27, "KELVAR TRIVIA Version 1.0").At(71, " 25");
  top.At(75, "09:50");
  ExpectedRow bottom;
  bottom.At(1, "G").At(3, "(12-20-94)  ").At(15, "Sec(0)=100");
  bottom.At(27, "Times On=1,234  Up:Dn=5:7").At(60, "HOME=Help").At(71, " 45").At(75, "10:15");
  EXPECT_EQ(ScreenRow(24), top.text);
  EXPECT_EQ(ScreenRow(25), bottom.text);
  EXPECT_EQ(Attrs(door.terminal.screen, 24), "\x4E" + std::string(79, '\x70'));
  EXPECT_EQ(Attrs(door.terminal.screen, 25), std::string(80, '\x70'));
  EXPECT_FALSE(door.helpLineShown);
  ExpectScreenHandedBack();
}

TEST_F(StatusLineTest, PcboardCallShowsTheBlinkingSysopFlag) {
  door.ctx.dropFileKind = DropFileKind::UsersSys;
  door.ctx.pcbSysopFlag = "S";
  door.terminal.isLocal = true;  // no "E" without a remote caller
  door.terminal.ansiDetected = false;
  door.ctx.nodeNumber = 12;
  door.RefreshStatus();
  ExpectedRow top;
  top.At(1, "12(2400) JOHN DOE").At(27, "KELVAR TRIVIA Version 1.0").At(71, " 25").At(74, "S");
  top.At(75, "09:50");
  EXPECT_EQ(ScreenRow(24), top.text);
  EXPECT_EQ(Attrs(door.terminal.screen, 24),
            "\x4E\x4E" + std::string(71, '\x70') + "\xF0" + std::string(6, '\x70'));
  EXPECT_EQ(ScreenRow(25)[0], 'A');
}

TEST_F(StatusLineTest, FieldsMoveWithTheirWidth) {
  struct Case {
    int used;
    int timesOn;
    std::string usedField;  // columns 70-73
    std::string timesOnText;
  } cases[] = {
      {999, 5, " 999", " 5 "}, {1000, 9, "1000", " 9 "},      {0, 10, "   0", "10"},
      {7, 100, "   7", "100"}, {50, 12345, "  50", "12,345"}, {1439, 1005, "1439", "1,005"},
      {12, -2, "  12", "-2 "},
  };
  for (const Case& c : cases) {
    door.ctx.logonMinute = static_cast<int16_t>(615 - c.used);
    door.ctx.timesOn = static_cast<int16_t>(c.timesOn);
    door.RefreshStatus();
    EXPECT_EQ(ScreenRow(24).substr(69, 4), c.usedField) << c.used;
    EXPECT_EQ(ScreenRow(25).substr(26, 12 + c.timesOnText.size()),
              "Times On=" + c.timesOnText + "  U")
        << c.timesOn;
  }
}

TEST_F(StatusLineTest, TitleStandsTwoBlanksAfterALongName) {
  door.ctx.fullName = std::string(40, 'N');
  door.RefreshStatus();
  EXPECT_EQ(ScreenRow(24).substr(45, 25), std::string(5, 'N') + "  KELVAR TRIVIA Vers");
}

TEST_F(StatusLineTest, HelpVersionListsTheSysopKeys) {
  door.ctx.printerOn = true;
  door.ctx.pageBell = false;
  door.ctx.callerAlarm = true;
  ExpectedRow bottom;
  bottom.At(1, "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat");
  struct Case {
    DropFileKind kind;
    std::string top;
  } cases[] = {
      {DropFileKind::PcboardSys,
       "12ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = "
       "Level- "},
      {DropFileKind::DoorSys,
       "12 \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract "
       "Level  "},
  };
  door.ctx.nodeNumber = 12;
  for (const Case& c : cases) {
    door.ctx.dropFileKind = c.kind;
    door.helpLineShown = false;
    door.ToggleHelpLine();
    EXPECT_TRUE(door.helpLineShown);
    EXPECT_EQ(ScreenRow(24), c.top);
    EXPECT_EQ(ScreenRow(25), bottom.text);
    EXPECT_EQ(Attrs(door.terminal.screen, 24), "\x4E\x4E" + std::string(78, '\x70'));
    EXPECT_EQ(Attrs(door.terminal.screen, 25), std::string(80, '\x70'));
    ExpectScreenHandedBack();
  }
  door.ToggleHelpLine();
  EXPECT_FALSE(door.helpLineShown);
  EXPECT_EQ(ScreenRow(25).substr(59, 9), "HOME=Help");
}

TEST_F(StatusLineTest, WithTheLocalDisplayOffNothingIsDrawnButTheHelpFlagStillToggles) {
  door.terminal.localDisplay = false;
  TextScreen before = door.terminal.screen;
  door.ToggleHelpLine();
  EXPECT_TRUE(door.helpLineShown);
  door.ToggleHelpLine();
  EXPECT_FALSE(door.helpLineShown);
  door.RefreshStatus();
  EXPECT_EQ(door.terminal.screen, before);
  EXPECT_EQ(door.ctx.timeLeft, 45);
}

}  // namespace
