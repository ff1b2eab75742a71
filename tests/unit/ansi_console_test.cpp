/*
 * Feeds byte strings to an AnsiConsole that draws on a TextScreen, then checks row text, cursor,
 * cell attributes and the returned bell count. The fixture holds one screen and one console. Tests
 * that loop over a table clear both before each case, because a screen keeps cells and cursor
 * while a console keeps an unfinished sequence between writes. The last test instead compares two
 * screens: one filled a byte at a time, the other by a call that receives the whole stretch.
 */
#include "core/ansi_console.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/text_screen.h"
#include "support/screen_text.h"

namespace {

class AnsiConsoleTest : public ::testing::Test {
 protected:
  // Starts each test at attribute 0x07, so a test that sets only part of the colour still has a
  // known result.
  void SetUp() override { Write("\x1b[0m"); }

  // Returns the console's count of BEL bytes in this one write.
  int Write(std::string_view bytes) { return console.Write(screen, bytes); }
  std::string RowText(int row) const { return ScreenRowText(screen, row); }

  TextScreen screen;
  AnsiConsole console;
};

// Bytes written (each string one write), then the rows and the cursor they must leave.
struct Transcript {
  const char* name;
  std::vector<std::string> writes;
  // Row number from 1 and the text expected there, without the blanks that fill the row; rows not
  // listed are not checked.
  std::vector<std::pair<int, std::string>> rows;
  // Also counted from 1: where the next character would go, so "Hello" on row 1 leaves column 6.
  int cursorRow, cursorCol;
};

// Fills a row exactly, so that the next character has to land on the following one.
const std::string kEighty(80, 'a');

// Rows 1 to 23 scroll, while 24 and 25 stay put. A character in column 80 moves the cursor on at
// once: after ESC[1;75H a tab stops at 80, since the next stop would be 81, and X there leaves the
// cursor at row 2, column 1. On row 25 the same wrap returns to column 1 of row 25 and scrolls
// nothing. Relative moves add up: from 10,10 two up, three right, one down and one left give 9,12,
// where the star is drawn.
const Transcript kTranscripts[] = {
    {"plain text", {"Hello"}, {{1, "Hello"}}, 1, 6},
    {"position", {"\x1b[5;10HX"}, {{5, "         X"}}, 5, 11},
    {"missing parameters are 1", {"\x1b[;7fA\x1b[HB"}, {{1, "B     A"}}, 1, 2},
    {"row only", {"\x1b[4HC"}, {{4, "C"}}, 4, 2},
    {"position beyond the screen", {"\x1b[40;99HD"}, {{25, std::string(79, ' ') + "D"}}, 25, 1},
    {"split inside the parameters", {"\x1b[1", "2;3", "HZ"}, {{12, "  Z"}}, 12, 4},
    {"split after ESC", {"ab\x1b", "[3;1Hc"}, {{1, "ab"}, {3, "c"}}, 3, 2},
    {"relative moves", {"\x1b[10;10H\x1b[2A\x1b[3C\x1b[B\x1b[1D*"}, {{9, "           *"}}, 9, 13},
    {"relative moves stop at the edges",
     {"\x1b[5;5H\x1b[99A\x1b[99DX\x1b[99B\x1b[99CY"},
     {{1, "X"}, {25, std::string(79, ' ') + "Y"}},
     25,
     1},
    {"save and restore",
     {"\x1b[3;4Hab\x1b[s\x1b[10;1Hzz\x1b[ucd"},
     {{3, "   abcd"}, {10, "zz"}},
     3,
     8},
    {"CR, LF and a backspace that does not erase", {"abc\b\bX\r\nY"}, {{1, "aXc"}, {2, "Y"}}, 2, 2},
    {"LF keeps the column", {"ab\ncd"}, {{1, "ab"}, {2, "  cd"}}, 2, 5},
    {"backspace stops at column 1", {"\b\bq"}, {{1, "q"}}, 1, 2},
    {"tab stops", {"a\tb\tc"}, {{1, "a       b       c"}}, 1, 18},
    {"tab from a stop", {"\x1b[1;9H\tx"}, {{1, std::string(16, ' ') + "x"}}, 1, 18},
    {"tab near the end stops at column 80",
     {"\x1b[1;75H\tX"},
     {{1, std::string(79, ' ') + "X"}},
     2,
     1},
    {"wrap at column 80", {kEighty + "b"}, {{1, kEighty}, {2, "b"}}, 2, 2},
    {"erase to end of line", {"\x1b[2;1Habcdef\x1b[2;3H\x1b[K"}, {{2, "ab"}}, 2, 3},
    {"erase to end of line, explicit 0", {"abcdef\x1b[1;4H\x1b[0K"}, {{1, "abc"}}, 1, 4},
    {"erase screen clears every row and homes",
     {"\x1b[1;1Htop\x1b[24;1Hstatus\x1b[25;70Hclock\x1b[2J"},
     {{1, ""}, {24, ""}, {25, ""}},
     1,
     1},
    {"scroll inside the text area keeps the status rows",
     {"\x1b[24;1Hstatus24\x1b[25;1Hstatus25\x1b[1;1Htop\x1b[2;1Hsecond\x1b[23;1Hbottom\r\n"},
     {{1, "second"}, {22, "bottom"}, {23, ""}, {24, "status24"}, {25, "status25"}},
     23,
     1},
    {"wrap on the bottom row of the area scrolls",
     {"\x1b[23;80HXY"},
     {{22, std::string(79, ' ') + "X"}, {23, "Y"}, {24, ""}},
     23,
     2},
    {"unknown sequences are swallowed",
     {"a\x1b[?7hb\x1b[6nc\x1b[1;2;3zd\x1bMe\x1b[=3hf\x1b[2Kg"},
     {{1, "abcdefg"}},
     1,
     8},
    {"unknown sequence split", {"a\x1b[?", "25", "lb"}, {{1, "ab"}}, 1, 3},
    {"a control byte ends a sequence", {"\x1b[12\rX"}, {{1, "X"}}, 1, 2},
    {"glyphs below 32 and above 127 are characters",
     {"\x01\x0c\x1a\xdb\xff"},
     {{1, "\x01\x0c\x1a\xdb\xff"}},
     1,
     6},
    {"huge parameters are clamped",
     {"\x1b[99999999999999;99999999999999HZ"},
     {{25, std::string(79, ' ') + "Z"}},
     25,
     1},
};

TEST_F(AnsiConsoleTest, Transcripts) {
  for (const Transcript& t : kTranscripts) {
    SCOPED_TRACE(t.name);
    screen.Reset();
    console.Reset();
    // The pieces go in as separate calls, so a sequence cut between two of them has to be resumed
    // by the console.
    for (const std::string& w : t.writes) Write(w);
    for (const auto& [row, text] : t.rows) EXPECT_EQ(RowText(row), text) << "row " << row;
    EXPECT_EQ(screen.cursorRow, t.cursorRow);
    EXPECT_EQ(screen.cursorCol, t.cursorCol);
  }
}

// The attribute holds the foreground in bits 0 to 2, bright in bit 3, the background in bits 4 to
// 6 and blink in bit 7. ANSI and screen colours number red and blue differently: 1;33;44 is yellow
// 6 plus 8 on blue 1, so 0x1E. Settings add up across sequences until a 0 or an empty parameter.
// Reverse swaps the two colours but leaves bright with the foreground: 1;7 gives 0x78, and a red
// set while reversed shows as the background, 0x40.
TEST_F(AnsiConsoleTest, ColoursOfWrittenText) {
  struct Case {
    std::vector<std::string> writes;
    uint8_t attr;
  } cases[] = {
      {{"\x1b[0m"}, 0x07},
      {{"\x1b[1;33;44m"}, 0x1E},
      {{"\x1b[0;34;47m"}, 0x71},
      {{"\x1b[31m"}, 0x04},
      {{"\x1b[5;31;40m"}, 0x84},
      {{"\x1b[1;31;40m\x1b[5;31;40m"}, 0x8C},
      {{"\x1b[1;32m\x1b[m"}, 0x07},
      {{"\x1b[1;3", "2m"}, 0x0A},
      {{"\x1b[7m"}, 0x70},
      {{"\x1b[34;43m\x1b[7m"}, 0x16},
      {{"\x1b[7m\x1b[31m"}, 0x40},
      {{"\x1b[1;7m"}, 0x78},
      {{"\x1b[7m\x1b[0;37;40m"}, 0x07},
  };
  for (const Case& c : cases) {
    screen.Reset();
    console.Reset();
    // Cases such as ESC[31m change only the foreground, so each needs the same base of 0x07.
    Write("\x1b[0m");
    for (const std::string& w : c.writes) Write(w);
    Write("X");
    EXPECT_EQ(screen.At(1, 1), (Cell{'X', c.attr})) << testing::PrintToString(c.writes);
  }
}

// The next sequence must build on the colour the screen has now, not on one the console remembers:
// white 0x0F plus blink gives 0x8F.
TEST_F(AnsiConsoleTest, ColourSetDirectlyIsTheBaseOfTheNextSequence) {
  screen.SetColor(15, 0);
  Write("\x1b[5mX");
  EXPECT_EQ(screen.At(1, 1), (Cell{'X', 0x8F}));
  Write("\x1b[7m");
  // Setting a colour directly also ends blink and reverse. Were reverse still on, bright green on
  // black would come out as 0x28 instead of 0x0A.
  screen.SetColor(2, 0);
  Write("\x1b[1mY");
  EXPECT_EQ(screen.At(1, 2), (Cell{'Y', 0x0A}));
}

TEST_F(AnsiConsoleTest, ErasingUsesTheCurrentColour) {
  Write("\x1b[1;37;44m\x1b[2J");
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 0x1F}));
  // Erasing from column 1 recolours the whole of row 5 to 0x4F, bright white on red, while row 6
  // keeps the 0x1F of the earlier screen erase.
  Write("\x1b[5;1H\x1b[1;37;41m\x1b[0K");
  EXPECT_EQ(screen.At(5, 1), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.At(5, 80), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.At(6, 1), (Cell{' ', 0x1F}));
}

TEST_F(AnsiConsoleTest, ScrolledInLineTakesTheCurrentColour) {
  // Row 23 is the last of the scrolling area, so the line feed brings in a blank row; column 40
  // shows that the colour fills it, not just the cursor's cell.
  Write("\x1b[23;1H\x1b[0;37;42m\n");
  EXPECT_EQ(screen.At(23, 40), (Cell{' ', 0x27}));
}

TEST_F(AnsiConsoleTest, ResetForgetsAHalfReceivedSequence) {
  Write("\x1b[12;");
  console.Reset();
  // With the first half still remembered this would move to row 12, column 5 and print only Z.
  Write("5HZ");
  EXPECT_EQ(RowText(1), "5HZ");
}

TEST_F(AnsiConsoleTest, BellIsCountedForTheOwnerAndWritesNothing) {
  EXPECT_EQ(Write("a\ab"), 1);
  EXPECT_EQ(RowText(1), "ab");
  // Inside a sequence a BEL ends it and still rings; in pieces each write counts its own.
  EXPECT_EQ(Write("\a\x1b[12\a"), 2);
  EXPECT_EQ(Write("\x1b["), 0);
  EXPECT_EQ(Write("\a"), 1);
  EXPECT_EQ(RowText(1), "ab");
}

TEST_F(AnsiConsoleTest, TwoConsolesKeepTheirOwnSequencesAndScreens) {
  TextScreen otherScreen;
  AnsiConsole other;
  // Left unfinished while the other console runs complete sequences; the 4H below must still join
  // it and put the a at row 3, column 4.
  Write("\x1b[3;");
  other.Write(otherScreen, "\x1b[2;2Hb\x1b[s");
  // Nothing was saved on this console, so the restore goes to row 1, column 1. A shared saved
  // position would put the star at row 2, column 3.
  Write("4Ha\x1b[u*");
  EXPECT_EQ(RowText(3), "   a");
  EXPECT_EQ(RowText(1), "*");
  EXPECT_EQ(ScreenRowText(otherScreen, 2), " b");
  EXPECT_EQ(ScreenRowText(otherScreen, 3), "");
}

}  // namespace

// Written in one call, with what follows to look at, a stretch whose early lines later ones scroll
// away ends as it does written a byte at a time: the passed-over front still sets the column (CR)
// and the colour, and a stretch with too few lines after it is written in full.
TEST_F(AnsiConsoleTest, AStretchScrolledAwayEndsAsWrittenByteByByte) {
  // The running number makes each line different, so a screen that is off by one line does not
  // compare equal.
  auto lines = [](int count, const std::string& text, const std::string& end) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text + std::to_string(i) + end;
    return out;
  };
  // A bare line feed keeps the column, so after one of these lines the next starts past column 60,
  // wraps at 80 and takes more than one row.
  const std::string wide(60, 'w');
  const struct {
    const char* what;
    std::string bytes;
    size_t lookAhead;  // bytes at the end only looked at
  } cases[] = {
      {"bare line feeds around one CR LF",
       lines(30, "\x1b[1;31m" + wide, "\n") + "\r\n" + lines(26, "\x1b[32m" + wide, "\n"), 0},
      {"too few lines after a bare line feed", lines(3, wide, "\n") + lines(20, "ab", "\r\n"), 0},
      {"a blink set long before the cut", "\x1b[5m" + lines(60, "\x1b[33m" + wide, "\r\n"), 0},
      {"the cut stays before what is only looked at",
       lines(40, "\x1b[0;36m" + wide, "\r\n") + lines(30, "\x1b[7m" + wide, "\r\n"), 2000},
      {"a cursor movement ends the stretch",
       lines(40, wide, "\r\n") + wide + "\n\x1b[3A" + lines(10, "x", "\r\n"), 0},
  };
  for (const auto& c : cases) {
    TextScreen expected;
    // With all 25 rows scrolling and the cursor on the last, each line feed pushes a row off the
    // top.
    expected.SetTextArea(1, 25);
    expected.MoveCursor(25, 1);
    AnsiConsole reference;
    // One byte per call gives the console no later lines to look at, so this screen shows the
    // plain result.
    for (char b : c.bytes) reference.Write(expected, std::string_view(&b, 1));
    screen = TextScreen{};
    screen.SetTextArea(1, 25);
    screen.MoveCursor(25, 1);
    console.Reset();
    // The first call may write only this many bytes, though it sees them all; the second writes
    // the rest. In the case with 2000, the last 30 lines take 2030 bytes, so the boundary falls 30
    // bytes into the first reversed line.
    size_t count = c.bytes.size() - c.lookAhead;
    console.Write(screen, c.bytes, count);
    console.Write(screen, std::string_view(c.bytes).substr(count));
    EXPECT_EQ(screen, expected) << c.what;
  }
}
