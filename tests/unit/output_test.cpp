#include <gtest/gtest.h>

#include <string>

#include "core/text_screen.h"
#include "door/door.h"
#include "support/connected_caller.h"
#include "support/door_test.h"
#include "support/screen_text.h"

namespace {

const std::string R = "\x1b[0m";

class OutputTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ASSERT_TRUE(ConnectCaller(door));
  }
};

struct PrintCase {
  const char* what;
  std::string text;
  PrintOptions options;
  std::string sent;
  int wantRow, wantCol;
  bool ansi = true;
  bool color = true;
};

TEST_F(OutputTest, PrintAtSendsOnePositionedColouredStringAndTracksTheCursor) {
  const std::string w = "\x1b[1;37;40m";  // 15 on 0
  const std::string x70(70, 'x'), x78(78, 'x'), x80(80, 'x'), x81(81, 'x'), x100(100, 'x');
  const PrintOptions row4 = {.row = 4, .col = 1};
  const PrintOptions codes = {.row = 4, .col = 1, .inlineCodes = true};
  const PrintCase cases[] = {
      {"example",
       "WRONG",
       {.fg = kYellow, .bg = kBlue, .row = 19, .col = 51},
       "\x1b[19;51f\x1b[1;33;44mWRONG" + R,
       19,
       56},
      {"blinking span",
       " Press (%}ENTER}) to Continue",
       {.fg = kLightRed, .row = 23, .col = 1, .inlineCodes = true},
       "\x1b[23;1f\x1b[1;31;40m Press (" + R + w + "\x1b[5;37;40mENTER" + R +
           "\x1b[1;31;40m) to Continue" + R,
       23,
       27},
      {"centre 70", x70, {.row = 2, .col = 33, .centre = true}, "\x1b[2;5f" + w + x70 + R, 2, 75},
      {"centre 78", x78, {.row = 2, .col = 33, .centre = true}, "\x1b[2;1f" + w + x78 + R, 2, 79},
      {"centre 80", x80, {.row = 2, .col = 33, .centre = true}, "\x1b[2;1f" + w + x80 + R, 2, 80},
      {"centre 81 ignored",
       x81,
       {.row = 2, .col = 10, .centre = true},
       "\x1b[2;10f" + w + x81 + R,
       2,
       80},
      {"centre empty", "", {.row = 2, .col = 3, .centre = true}, "\x1b[2;40f" + w + R, 2, 40},
      {"row and col 0 keep the cursor", "A", {}, "\x1b[7;9f" + w + "A" + R, 7, 10},
      {"row 30 col 95", "A", {.row = 30, .col = 95}, "\x1b[23;80f" + w + "A" + R, 23, 80},
      {"row -4", "A", {.row = -4, .col = 3}, "\x1b[1;3f" + w + "A" + R, 1, 4},
      {"100 characters", x100, row4, "\x1b[4;1f" + w + x100 + R, 4, 80},
      {"colours out of range",
       "A",
       {.fg = 16, .bg = 8, .row = 4, .col = 1},
       "\x1b[4;1f" + w + "A" + R,
       4,
       2},
      {"blinking dark",
       "Hi",
       {.fg = kRed, .bg = kGreen, .blink = true, .row = 4, .col = 1},
       "\x1b[4;1f\x1b[5;31;42mHi" + R,
       4,
       3},
      {"blinking bright",
       "Hi",
       {.fg = kLightRed, .blink = true, .row = 4, .col = 1},
       "\x1b[4;1f\x1b[1;31;40m\x1b[5;31;40mHi" + R,
       4,
       3},
      {"beep after the reset",
       "Hi",
       {.beep = true, .row = 4, .col = 1},
       "\x1b[4;1f" + w + "Hi" + R + "\a",
       4,
       3},
      {"upper case",
       "MiXed",
       {.row = 4, .col = 1, .textCase = TextCase::kUpper},
       "\x1b[4;1f" + w + "MIXED" + R,
       4,
       6},
      {"lower case",
       "MiXed",
       {.row = 4, .col = 1, .textCase = TextCase::kLower},
       "\x1b[4;1f" + w + "mixed" + R,
       4,
       6},
      {"codes off", "@x@", row4, "\x1b[4;1f" + w + "@x@" + R, 4, 4},
      {"lone code character", "a@b", codes, "\x1b[4;1f" + w + "a@b" + R, 4, 4},
      {"% before a span", "%@hi@", codes,
       "\x1b[4;1f" + w + R + "\x1b[1;36;40m\x1b[5;36;40mhi" + R + w + R, 4, 3},
      {"% not before an opener", "50% @x@", codes,
       "\x1b[4;1f" + w + "50% " + R + "\x1b[1;36;40mx" + R + w + R, 4, 6},
      {"* darkens", "*^r^", codes, "\x1b[4;1f" + w + R + "\x1b[0;31;40mr" + R + w + R, 4, 2},
      {"%* darkens and blinks", "%*~b~", codes, "\x1b[4;1f" + w + R + "\x1b[5;34;40mb" + R + w + R,
       4, 2},
      {"*% darkens and blinks", "*%`g`", codes, "\x1b[4;1f" + w + R + "\x1b[5;32;40mg" + R + w + R,
       4, 2},
      {"nested spans restore the call's colour",
       "{a@b@c{",
       {.fg = kLightGrey, .bg = kBlue, .row = 4, .col = 1, .inlineCodes = true},
       "\x1b[4;1f\x1b[0;37;44m" + R + "\x1b[1;33;44ma" + R + "\x1b[1;36;44mb" + R +
           "\x1b[0;37;44mc" + R + "\x1b[0;37;44m" + R,
       4,
       4},
      {"a blinking call colour follows each span",
       "a|b|",
       {.fg = kLightBlue, .blink = true, .row = 4, .col = 1, .inlineCodes = true},
       "\x1b[4;1f\x1b[1;34;40m\x1b[5;34;40ma" + R + "\x1b[1;35;40mb" + R +
           "\x1b[1;34;40m\x1b[5;34;40m" + R,
       4,
       3},
      {"a % closing a span is text", "@a%@^b^", codes,
       "\x1b[4;1f" + w + R + "\x1b[1;36;40ma%" + R + w + R + "\x1b[1;31;40mb" + R + w + R, 4, 4},
      {"no colour",
       "a@b@",
       {.fg = kYellow, .bg = kBlue, .blink = true, .row = 3, .col = 4, .inlineCodes = true},
       "\x1b[3;4fab" + R,
       3,
       6,
       true,
       false},
      {"no ANSI",
       "Hi@x@",
       {.fg = kYellow,
        .bg = kBlue,
        .blink = true,
        .beep = true,
        .row = 3,
        .col = 4,
        .inlineCodes = true},
       "Hix\a",
       3,
       7,
       false,
       true},
  };
  for (const PrintCase& c : cases) {
    door.terminal.ansiDetected = c.ansi;
    door.terminal.useColor = c.color;
    door.terminal.cursorRow = 7;
    door.terminal.cursorCol = 9;
    machine.sent.clear();
    door.terminal.PrintAt(c.text, c.options);
    EXPECT_EQ(machine.sent, c.sent) << c.what;
    EXPECT_EQ(door.terminal.cursorRow, c.wantRow) << c.what;
    EXPECT_EQ(door.terminal.cursorCol, c.wantCol) << c.what;
  }
}

TEST_F(OutputTest, TheLocalScreenShowsTheTextWithoutTheBellAndEndsInBrightWhite) {
  door.terminal.PrintAt("WRONG", {.fg = kYellow, .bg = kBlue, .beep = true, .row = 19, .col = 51});
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 19), std::string(50, ' ') + "WRONG");
  EXPECT_EQ(door.terminal.screen.At(19, 51).attr, 0x1E);
  EXPECT_EQ(door.terminal.screen.attr, 0x0F);
  EXPECT_EQ(machine.beeps, 0);
}

TEST_F(OutputTest, WithTheLocalDisplayOffOnlyTheCallerGetsTheTextButTheCursorMoves) {
  door.terminal.localDisplay = false;
  TextScreen before = door.terminal.screen;
  door.terminal.PrintAt("Hello", {.fg = kWhite, .row = 5, .col = 5});
  EXPECT_EQ(door.terminal.screen.cells, before.cells);
  EXPECT_EQ(machine.sent, "\x1b[5;5f\x1b[1;37;40mHello" + R);
  EXPECT_EQ(door.terminal.cursorCol, 10);
}

TEST_F(OutputTest, ALocalCallSendsNothingAtAll) {
  door.terminal.isLocal = true;
  door.terminal.cursorRow = 23;
  door.terminal.PrintAt("Hello", {.fg = kWhite, .beep = true, .newLine = true});
  door.terminal.NewLines(3);
  door.terminal.ClearToEol(23, 1, 0);
  door.ClearScreen(0);
  EXPECT_EQ(machine.sent, "");
}

TEST_F(OutputTest, PrintAtWithNewLineEndsTheLineOnBothScreens) {
  door.terminal.PrintAt("Hi", {.fg = kWhite, .row = 6, .col = 10, .newLine = true});
  EXPECT_EQ(machine.sent, "\x1b[6;10f\x1b[1;37;40mHi" + R + "\r\n");
  EXPECT_EQ(door.terminal.cursorRow, 7);
  EXPECT_EQ(door.terminal.cursorCol, 1);
  EXPECT_EQ(door.terminal.screen.cursorRow, 7);
  EXPECT_EQ(door.terminal.screen.cursorCol, 1);
}

TEST_F(OutputTest, NewLinesStopAtRowTwentyThreeWithAnExtraLineForTheCaller) {
  struct Case {
    int startRow, count;
    int lineEnds, wantRow, wantCol;
  } cases[] = {
      {22, 0, 0, 22, 9},
      {5, 1, 1, 6, 1},
      {22, 3, 5, 23, 1},
      {23, 1, 2, 23, 1},
  };
  for (const Case& c : cases) {
    door.terminal.cursorRow = static_cast<int16_t>(c.startRow);
    door.terminal.cursorCol = 9;
    machine.sent.clear();
    door.terminal.NewLines(c.count);
    std::string expected;
    for (int i = 0; i < c.lineEnds; ++i) expected += "\r\n";
    EXPECT_EQ(machine.sent, expected) << c.startRow << " x" << c.count;
    EXPECT_EQ(door.terminal.cursorRow, c.wantRow) << c.startRow << " x" << c.count;
    EXPECT_EQ(door.terminal.cursorCol, c.wantCol) << c.startRow << " x" << c.count;
  }
}

TEST_F(OutputTest, ClearScreenSendsTheClearOrAFormFeedAndRedrawsTheStatusRows) {
  struct Case {
    bool ansi, color;
    int bg;
    std::string sent;
  } cases[] = {
      {true, true, 0, "\x1b[1;37;40m\x1b[2J\x1b[H"},
      {true, true, 9, "\x1b[1;37;44m\x1b[2J\x1b[H"},
      {true, true, 20, "\x1b[1;37;41m\x1b[2J\x1b[H"},
      {true, true, 30, "\x1b[1;37;43m\x1b[2J\x1b[H"},
      {true, true, 40, "\x1b[1;37;40m\x1b[2J\x1b[H"},
      {true, false, 4, "\x1b[1;37;40m\x1b[2J\x1b[H"},
      {false, true, 4, "\f"},
  };
  for (const Case& c : cases) {
    door.terminal.ansiDetected = c.ansi;
    door.terminal.useColor = c.color;
    door.terminal.cursorRow = 12;
    door.terminal.cursorCol = 30;
    door.terminal.PrintAt("left over", {.fg = kWhite, .row = 3, .col = 3});
    machine.sent.clear();
    door.ClearScreen(c.bg);
    EXPECT_EQ(machine.sent, c.sent) << c.bg;
    EXPECT_EQ(door.terminal.cursorRow, 1);
    EXPECT_EQ(door.terminal.cursorCol, 1);
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 3), "") << c.bg;
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 25).substr(59, 9), "HOME=Help") << c.bg;
  }
}

TEST_F(OutputTest, ClearToEolErasesOnBothSidesAndLeavesTheCursorThere) {
  door.terminal.cursorRow = 5;
  door.terminal.cursorCol = 7;
  door.terminal.PrintAt(std::string(79, 'z'), {.fg = kWhite, .row = 23, .col = 1});
  door.terminal.cursorRow = 5;
  door.terminal.cursorCol = 7;
  machine.sent.clear();
  door.terminal.ClearToEol(23, 41, 0);
  const std::string position = "\x1b[23;41f\x1b[0;30;40m" + R;
  EXPECT_EQ(machine.sent, position + "\x1b[1;37;40m\x1b[0K" + position);
  EXPECT_EQ(door.terminal.cursorRow, 23);
  EXPECT_EQ(door.terminal.cursorCol, 41);
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 23), std::string(40, 'z'));
  EXPECT_EQ(door.terminal.screen.cursorRow, 23);
  EXPECT_EQ(door.terminal.screen.cursorCol, 41);
}

TEST_F(OutputTest, ClearToEolIgnoresPositionsOutsideTheTextAreaAndSendsNoEscapesWithoutAnsi) {
  for (auto [row, col] : {std::pair{0, 1}, {24, 1}, {5, 0}, {5, 81}}) {
    door.terminal.ClearToEol(row, col, 0);
    EXPECT_EQ(machine.sent, "") << row << "," << col;
  }
  door.terminal.ansiDetected = false;
  door.terminal.cursorRow = 5;
  door.terminal.cursorCol = 7;
  door.terminal.ClearToEol(23, 1, 0);
  EXPECT_EQ(machine.sent, "");
  EXPECT_EQ(door.terminal.cursorRow, 23);
  EXPECT_EQ(door.terminal.cursorCol, 1);
}

TEST_F(OutputTest, AnsiColorIsBrightWhiteOnBlackWithoutColour) {
  door.terminal.useColor = true;
  EXPECT_EQ(door.terminal.AnsiColor(14, 1), "\x1b[1;33;44m");
  EXPECT_EQ(door.terminal.AnsiColor(0, 7), "\x1b[0;30;47m");
  EXPECT_EQ(door.terminal.AnsiColor(-1, -1), "\x1b[1;37;40m");
  door.terminal.useColor = false;
  EXPECT_EQ(door.terminal.AnsiColor(14, 1), "\x1b[1;37;40m");
}

}  // namespace
