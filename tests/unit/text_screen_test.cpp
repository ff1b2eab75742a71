#include "core/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_text.h"

namespace {

class TextScreenTest : public ::testing::Test {
 protected:
  std::string RowText(int row) const { return ScreenRowText(screen, row); }

  TextScreen screen;
};

TEST_F(TextScreenTest, FreshScreenIsBlankGreyOnBlackWithRowsOneToTwentyThreeScrolling) {
  for (const Cell& c : screen.cells) EXPECT_EQ(c, (Cell{' ', 7}));
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorCol, 1);
  EXPECT_TRUE(screen.cursorVisible);
  EXPECT_EQ(screen.areaTop, 1);
  EXPECT_EQ(screen.areaBottom, 23);
}

TEST_F(TextScreenTest, ColourPacksForegroundBackgroundAndBlink) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {31, 4, 0xCF}, {16, 7, 0xF0}, {14, 9, 0x1E}};
  for (const Case& c : cases) {
    screen.SetColor(c.fg, c.bg);
    EXPECT_EQ(screen.attr, c.attr) << c.fg << " on " << c.bg;
  }
}

TEST_F(TextScreenTest, CursorAndTextAreaAreClampedToTheScreen) {
  struct Case {
    int row, col, wantRow, wantCol;
  } moves[] = {{0, 0, 1, 1}, {30, 95, 25, 80}, {-4, 40, 1, 40}, {24, 1, 24, 1}};
  for (const Case& c : moves) {
    screen.MoveCursor(c.row, c.col);
    EXPECT_EQ(screen.cursorRow, c.wantRow);
    EXPECT_EQ(screen.cursorCol, c.wantCol);
  }
  screen.SetTextArea(0, 40);
  EXPECT_EQ(screen.areaTop, 1);
  EXPECT_EQ(screen.areaBottom, 25);
  screen.SetTextArea(5, 3);
  EXPECT_EQ(screen.areaTop, 5);
  EXPECT_EQ(screen.areaBottom, 5);
}

TEST_F(TextScreenTest, PutCharWritesInTheCurrentColourAndWrapsAfterColumnEighty) {
  screen.SetColor(14, 1);
  screen.MoveCursor(3, 79);
  screen.PutChar('a');
  screen.PutChar('b');
  EXPECT_EQ(screen.At(3, 79), (Cell{'a', 0x1E}));
  EXPECT_EQ(screen.At(3, 80), (Cell{'b', 0x1E}));
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(screen.cursorCol, 1);
}

TEST_F(TextScreenTest, NewLineAtTheAreaBottomScrollsOnlyTheArea) {
  for (int row = 1; row <= 25; ++row)
    screen.WriteCell(row, 1, static_cast<uint8_t>('A' + row - 1), 7);
  screen.SetColor(0, 4);
  screen.MoveCursor(23, 10);
  screen.NewLine();
  EXPECT_EQ(RowText(1), "B");
  EXPECT_EQ(RowText(22), "W");
  EXPECT_EQ(RowText(23), "");
  EXPECT_EQ(screen.At(23, 1).attr, 0x40);
  EXPECT_EQ(RowText(24), "X");
  EXPECT_EQ(RowText(25), "Y");
  EXPECT_EQ(screen.cursorRow, 23);
  EXPECT_EQ(screen.cursorCol, 1);
}

TEST_F(TextScreenTest, NewLineBelowTheAreaMovesDownAndStopsAtTheLastRow) {
  screen.WriteCell(1, 1, 'A', 7);
  screen.MoveCursor(24, 5);
  screen.NewLine();
  EXPECT_EQ(screen.cursorRow, 25);
  screen.NewLine();
  EXPECT_EQ(screen.cursorRow, 25);
  EXPECT_EQ(RowText(1), "A");
}

TEST_F(TextScreenTest, ScrollInsideAWholeScreenAreaAndAOneRowArea) {
  for (int row = 1; row <= 25; ++row)
    screen.WriteCell(row, 1, static_cast<uint8_t>('A' + row - 1), 7);
  screen.SetTextArea(1, 25);
  screen.ScrollUp();
  EXPECT_EQ(RowText(1), "B");
  EXPECT_EQ(RowText(24), "Y");
  EXPECT_EQ(RowText(25), "");
  screen.SetTextArea(10, 10);
  screen.ScrollUp();
  EXPECT_EQ(RowText(9), "J");
  EXPECT_EQ(RowText(10), "");
  EXPECT_EQ(RowText(11), "L");
}

TEST_F(TextScreenTest, DirectCellWritesLeaveTheCursorAndIgnoreCellsOffTheScreen) {
  screen.MoveCursor(5, 5);
  screen.WriteCell(25, 80, 'Z', 0x70);
  screen.WriteCell(26, 1, 'Q', 7);
  screen.WriteCell(1, 0, 'Q', 7);
  EXPECT_EQ(screen.At(25, 80), (Cell{'Z', 0x70}));
  EXPECT_EQ(screen.cursorRow, 5);
  EXPECT_EQ(screen.cursorCol, 5);
  for (const Cell& c : screen.cells) EXPECT_NE(c.ch, 'Q');
}

TEST_F(TextScreenTest, ClearingRowsAndTheTextArea) {
  for (int row = 1; row <= 25; ++row) screen.WriteCell(row, 1, 'x', 7);
  screen.ClearRows(24, 30, 0x70);
  EXPECT_EQ(screen.At(24, 80), (Cell{' ', 0x70}));
  EXPECT_EQ(screen.At(25, 1), (Cell{' ', 0x70}));
  EXPECT_EQ(RowText(23), "x");

  screen.SetTextArea(3, 20);
  screen.SetColor(7, 1);
  screen.MoveCursor(15, 15);
  screen.ClearTextArea();
  EXPECT_EQ(RowText(2), "x");
  EXPECT_EQ(screen.At(3, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.At(20, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(RowText(21), "x");
  EXPECT_EQ(screen.cursorRow, 3);
  EXPECT_EQ(screen.cursorCol, 1);
}

}  // namespace
