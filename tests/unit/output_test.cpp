#include "screen/output.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/door_context.h"
#include "door/input_engine.h"
#include "platform/text_screen.h"
#include "serial/serial_port.h"
#include "support/door_test.h"
#include "support/screen_text.h"

namespace {

const std::string R = "\x1b[0m";

class OutputTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.ansiDetected = kTrue;
    door.useColor = kTrue;
    door.localDisplay = kTrue;
    door.isLocal = 0;
    door.cursorRow = 1;
    door.cursorCol = 1;
    int16_t status = 0;
    ASSERT_EQ(SerialPort::Open(1, status, 0, 0, 0, 3, 1), 1);
  }
};

struct PrintCase {
  const char* what;
  std::string text;
  int fg, bg, blink, beep, row, col, centre, caseMode, inlineCodes;
  std::string sent;
  int wantRow, wantCol;
  Flag ansi = kTrue;
  Flag color = kTrue;
  bool literal = false;
};

TEST_F(OutputTest, PrintAtSendsOnePositionedColouredStringAndTracksTheCursor) {
  const std::string w = "\x1b[1;37;40m";  // 15 on 0
  const std::string x70(70, 'x'), x78(78, 'x'), x80(80, 'x'), x81(81, 'x'), x100(100, 'x');
  const PrintCase cases[] = {
      {"example", "WRONG", 14, 1, 0, 0, 19, 51, 0, 0, 0, "\x1b[19;51f\x1b[1;33;44mWRONG" + R, 19,
       56},
      {"blinking span", " Press (%}ENTER}) to Continue", 12, 0, 0, 0, 23, 1, 0, 0, 1,
       "\x1b[23;1f\x1b[1;31;40m Press (" + R + w + "\x1b[5;37;40mENTER" + R +
           "\x1b[1;31;40m) to Continue" + R,
       23, 27},
      {"centre 70", x70, 15, 0, 0, 0, 2, 33, 1, 0, 0, "\x1b[2;5f" + w + x70 + R, 2, 75},
      {"centre 78", x78, 15, 0, 0, 0, 2, 33, 1, 0, 0, "\x1b[2;1f" + w + x78 + R, 2, 79},
      {"centre 80", x80, 15, 0, 0, 0, 2, 33, 1, 0, 0, "\x1b[2;1f" + w + x80 + R, 2, 80},
      {"centre 81 ignored", x81, 15, 0, 0, 0, 2, 10, 1, 0, 0, "\x1b[2;10f" + w + x81 + R, 2, 80},
      {"centre empty", "", 15, 0, 0, 0, 2, 3, 1, 0, 0, "\x1b[2;40f" + w + R, 2, 40},
      {"row and col 0 keep the cursor", "A", 15, 0, 0, 0, 0, 0, 0, 0, 0, "\x1b[7;9f" + w + "A" + R,
       7, 10},
      {"row 30 col 95", "A", 15, 0, 0, 0, 30, 95, 0, 0, 0, "\x1b[23;80f" + w + "A" + R, 23, 80},
      {"row -4", "A", 15, 0, 0, 0, -4, 3, 0, 0, 0, "\x1b[1;3f" + w + "A" + R, 1, 4},
      {"100 characters", x100, 15, 0, 0, 0, 4, 1, 0, 0, 0, "\x1b[4;1f" + w + x100 + R, 4, 80},
      {"colours out of range", "A", 16, 8, 0, 0, 4, 1, 0, 0, 0, "\x1b[4;1f" + w + "A" + R, 4, 2},
      {"blinking dark", "Hi", 4, 2, 1, 0, 4, 1, 0, 0, 0, "\x1b[4;1f\x1b[5;31;42mHi" + R, 4, 3},
      {"blinking bright", "Hi", 12, 0, 1, 0, 4, 1, 0, 0, 0,
       "\x1b[4;1f\x1b[1;31;40m\x1b[5;31;40mHi" + R, 4, 3},
      {"beep after the reset", "Hi", 15, 0, 0, 1, 4, 1, 0, 0, 0, "\x1b[4;1f" + w + "Hi" + R + "\a",
       4, 3},
      {"upper case", "MiXed", 15, 0, 0, 0, 4, 1, 0, 1, 0, "\x1b[4;1f" + w + "MIXED" + R, 4, 6},
      {"lower case", "MiXed", 15, 0, 0, 0, 4, 1, 0, -1, 0, "\x1b[4;1f" + w + "mixed" + R, 4, 6},
      {"codes off", "@x@", 15, 0, 0, 0, 4, 1, 0, 0, 0, "\x1b[4;1f" + w + "@x@" + R, 4, 4},
      {"lone code character", "a@b", 15, 0, 0, 0, 4, 1, 0, 0, 1, "\x1b[4;1f" + w + "a@b" + R, 4, 4},
      {"% before a span", "%@hi@", 15, 0, 0, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f" + w + R + "\x1b[1;36;40m\x1b[5;36;40mhi" + R + w + R, 4, 3},
      {"% not before an opener", "50% @x@", 15, 0, 0, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f" + w + "50% " + R + "\x1b[1;36;40mx" + R + w + R, 4, 6},
      {"* darkens", "*^r^", 15, 0, 0, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f" + w + R + "\x1b[0;31;40mr" + R + w + R, 4, 2},
      {"%* darkens and blinks", "%*~b~", 15, 0, 0, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f" + w + R + "\x1b[5;34;40mb" + R + w + R, 4, 2},
      {"*% darkens and blinks", "*%`g`", 15, 0, 0, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f" + w + R + "\x1b[5;32;40mg" + R + w + R, 4, 2},
      {"nested spans restore the call's colour", "{a@b@c{", 7, 1, 0, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f\x1b[0;37;44m" + R + "\x1b[1;33;44ma" + R + "\x1b[1;36;44mb" + R +
           "\x1b[0;37;44mc" + R + "\x1b[0;37;44m" + R,
       4, 4},
      {"a blinking call colour follows each span", "a|b|", 9, 0, 1, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f\x1b[1;34;40m\x1b[5;34;40ma" + R + "\x1b[1;35;40mb" + R +
           "\x1b[1;34;40m\x1b[5;34;40m" + R,
       4, 3},
      {"a % closing a span is text", "@a%@^b^", 15, 0, 0, 0, 4, 1, 0, 0, 1,
       "\x1b[4;1f" + w + R + "\x1b[1;36;40ma%" + R + w + R + "\x1b[1;31;40mb" + R + w + R, 4, 4},
      {"literal next", "@x@", 15, 0, 0, 0, 4, 1, 0, 0, 1, "\x1b[4;1f" + w + "@x@" + R, 4, 4, kTrue,
       kTrue, true},
      {"no colour", "a@b@", 14, 1, 1, 0, 3, 4, 0, 0, 1, "\x1b[3;4fab" + R, 3, 6, kTrue, kFalse},
      {"no ANSI", "Hi@x@", 14, 1, 1, 1, 3, 4, 0, 0, 1, "Hix\a", 3, 7, kFalse, kTrue},
  };
  for (const PrintCase& c : cases) {
    door.ansiDetected = c.ansi;
    door.useColor = c.color;
    door.cursorRow = 7;
    door.cursorCol = 9;
    literalNext = c.literal ? 1 : 0;
    machine.sent.clear();
    PrintAt(c.text, c.fg, c.bg, c.blink, c.beep, c.row, c.col, 0, c.centre, c.caseMode,
            c.inlineCodes);
    EXPECT_EQ(machine.sent, c.sent) << c.what;
    EXPECT_EQ(door.cursorRow, c.wantRow) << c.what;
    EXPECT_EQ(door.cursorCol, c.wantCol) << c.what;
    EXPECT_EQ(literalNext, 0) << c.what;
  }
}

TEST_F(OutputTest, TheLocalScreenShowsTheTextWithoutTheBellAndEndsInBrightWhite) {
  PrintAt("WRONG", 14, 1, 0, 1, 19, 51, 0, 0, 0, 0);
  EXPECT_EQ(ScreenRowText(19), std::string(50, ' ') + "WRONG");
  EXPECT_EQ(localScreen.At(19, 51).attr, 0x1E);
  EXPECT_EQ(localScreen.attr, 0x0F);
  EXPECT_EQ(machine.beeps, 0);
}

TEST_F(OutputTest, WithTheLocalDisplayOffOnlyTheCallerGetsTheTextButTheCursorMoves) {
  door.localDisplay = kFalse;
  TextScreen before = localScreen;
  PrintAt("Hello", 15, 0, 0, 0, 5, 5, 0, 0, 0, 0);
  EXPECT_EQ(localScreen.cells, before.cells);
  EXPECT_EQ(machine.sent, "\x1b[5;5f\x1b[1;37;40mHello" + R);
  EXPECT_EQ(door.cursorCol, 10);
}

TEST_F(OutputTest, ALocalCallSendsNothingAtAll) {
  door.isLocal = 1;
  door.cursorRow = 23;
  PrintAt("Hello", 15, 0, 0, 1, 0, 0, 1, 0, 0, 0);
  NewLines(3);
  ClearToEol(23, 1, 0);
  ClearScreen(0);
  EXPECT_EQ(machine.sent, "");
}

TEST_F(OutputTest, PrintAtWithNewLineEndsTheLineOnBothScreens) {
  PrintAt("Hi", 15, 0, 0, 0, 6, 10, 1, 0, 0, 0);
  EXPECT_EQ(machine.sent, "\x1b[6;10f\x1b[1;37;40mHi" + R + "\r\n");
  EXPECT_EQ(door.cursorRow, 7);
  EXPECT_EQ(door.cursorCol, 1);
  EXPECT_EQ(localScreen.cursorRow, 7);
  EXPECT_EQ(localScreen.cursorCol, 1);
}

TEST_F(OutputTest, NewLinesStopAtRowTwentyThreeWithAnExtraLineUnlessTheLastInputWasEnter) {
  struct Case {
    int startRow, count;
    std::string lastInput;
    int lineEnds, wantRow, wantCol;
  } cases[] = {
      {22, 0, "", 0, 22, 9},   {5, 1, "", 1, 6, 1},       {22, 3, "", 5, 23, 1},
      {22, 3, "\r", 3, 23, 1}, {23, 1, "\r\n", 2, 23, 1},
  };
  for (const Case& c : cases) {
    door.cursorRow = static_cast<int16_t>(c.startRow);
    door.cursorCol = 9;
    inputText = c.lastInput;
    machine.sent.clear();
    NewLines(c.count);
    std::string expected;
    for (int i = 0; i < c.lineEnds; ++i) expected += "\r\n";
    EXPECT_EQ(machine.sent, expected) << c.startRow << " x" << c.count;
    EXPECT_EQ(door.cursorRow, c.wantRow) << c.startRow << " x" << c.count;
    EXPECT_EQ(door.cursorCol, c.wantCol) << c.startRow << " x" << c.count;
  }
}

TEST_F(OutputTest, ClearScreenSendsTheClearOrAFormFeedAndRedrawsTheStatusRows) {
  struct Case {
    Flag ansi, color;
    int bg;
    std::string sent;
  } cases[] = {
      {kTrue, kTrue, 0, "\x1b[1;37;40m\x1b[2J"},
      {kTrue, kTrue, 9, "\x1b[1;37;44m\x1b[2J"},
      {kTrue, kTrue, 20, "\x1b[1;37;41m\x1b[2J"},
      {kTrue, kTrue, 30, "\x1b[1;37;43m\x1b[2J"},
      {kTrue, kTrue, 40, "\x1b[1;37;40m\x1b[2J"},
      {kTrue, kFalse, 4, "\x1b[1;37;40m\x1b[2J"},
      {kFalse, kTrue, 4, "\f"},
  };
  for (const Case& c : cases) {
    door.ansiDetected = c.ansi;
    door.useColor = c.color;
    door.cursorRow = 12;
    door.cursorCol = 30;
    PrintAt("left over", 15, 0, 0, 0, 3, 3, 0, 0, 0, 0);
    machine.sent.clear();
    ClearScreen(c.bg);
    EXPECT_EQ(machine.sent, c.sent) << c.bg;
    EXPECT_EQ(door.cursorRow, 1);
    EXPECT_EQ(door.cursorCol, 1);
    EXPECT_EQ(ScreenRowText(3), "") << c.bg;
    EXPECT_EQ(ScreenRowText(25).substr(59, 9), "HOME=Help") << c.bg;
  }
}

TEST_F(OutputTest, ClearToEolErasesOnBothSidesAndLeavesTheCursorThere) {
  door.cursorRow = 5;
  door.cursorCol = 7;
  PrintAt(std::string(79, 'z'), 15, 0, 0, 0, 23, 1, 0, 0, 0, 0);
  door.cursorRow = 5;
  door.cursorCol = 7;
  machine.sent.clear();
  ClearToEol(23, 41, 0);
  const std::string position = "\x1b[23;41f\x1b[0;30;40m" + R;
  EXPECT_EQ(machine.sent, position + "\x1b[1;37;40m\x1b[0K" + position);
  EXPECT_EQ(door.cursorRow, 23);
  EXPECT_EQ(door.cursorCol, 41);
  EXPECT_EQ(ScreenRowText(23), std::string(40, 'z'));
  EXPECT_EQ(localScreen.cursorRow, 23);
  EXPECT_EQ(localScreen.cursorCol, 41);
}

TEST_F(OutputTest, ClearToEolIgnoresPositionsOutsideTheTextAreaAndSendsNoEscapesWithoutAnsi) {
  for (auto [row, col] : {std::pair{0, 1}, {24, 1}, {5, 0}, {5, 81}}) {
    ClearToEol(row, col, 0);
    EXPECT_EQ(machine.sent, "") << row << "," << col;
  }
  door.ansiDetected = kFalse;
  door.cursorRow = 5;
  door.cursorCol = 7;
  ClearToEol(23, 1, 0);
  EXPECT_EQ(machine.sent, "");
  EXPECT_EQ(door.cursorRow, 23);
  EXPECT_EQ(door.cursorCol, 1);
}

TEST_F(OutputTest, AnsiColorTreatsAnyNonZeroUseColorAsColour) {
  door.useColor = 1;
  EXPECT_EQ(AnsiColor(14, 1), "\x1b[1;33;44m");
  EXPECT_EQ(AnsiColor(0, 7), "\x1b[0;30;47m");
  EXPECT_EQ(AnsiColor(-1, -1), "\x1b[1;37;40m");
  door.useColor = kFalse;
  EXPECT_EQ(AnsiColor(14, 1), "\x1b[1;37;40m");
}

}  // namespace
