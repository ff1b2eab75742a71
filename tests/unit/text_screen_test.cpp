#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"

namespace {

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ScreenReset(); }
};

TEST_F(TextScreenTest, FreshScreenIsBlankGreyOnBlackWithRowsOneToTwentyThreeScrolling) {
  for (const Cell& c : localScreen.cells) EXPECT_EQ(c, (Cell{' ', 7}));
  EXPECT_EQ(localScreen.cursorRow, 1);
  EXPECT_EQ(localScreen.cursorCol, 1);
  EXPECT_TRUE(localScreen.cursorVisible);
  EXPECT_EQ(localScreen.areaTop, 1);
  EXPECT_EQ(localScreen.areaBottom, 23);
}

TEST_F(TextScreenTest, ColourPacksForegroundBackgroundAndBlink) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {31, 4, 0xCF}, {16, 7, 0xF0}, {14, 9, 0x1E}};
  for (const Case& c : cases) {
    ScreenSetColor(c.fg, c.bg);
    EXPECT_EQ(localScreen.attr, c.attr) << c.fg << " on " << c.bg;
  }
}

TEST_F(TextScreenTest, CursorAndTextAreaAreClampedToTheScreen) {
  struct Case {
    int row, col, wantRow, wantCol;
  } moves[] = {{0, 0, 1, 1}, {30, 95, 25, 80}, {-4, 40, 1, 40}, {24, 1, 24, 1}};
  for (const Case& c : moves) {
    ScreenMoveCursor(c.row, c.col);
    EXPECT_EQ(localScreen.cursorRow, c.wantRow);
    EXPECT_EQ(localScreen.cursorCol, c.wantCol);
  }
  ScreenSetTextArea(0, 40);
  EXPECT_EQ(localScreen.areaTop, 1);
  EXPECT_EQ(localScreen.areaBottom, 25);
  ScreenSetTextArea(5, 3);
  EXPECT_EQ(localScreen.areaTop, 5);
  EXPECT_EQ(localScreen.areaBottom, 5);
}

TEST_F(TextScreenTest, PutCharWritesInTheCurrentColourAndWrapsAfterColumnEighty) {
  ScreenSetColor(14, 1);
  ScreenMoveCursor(3, 79);
  ScreenPutChar('a');
  ScreenPutChar('b');
  EXPECT_EQ(localScreen.At(3, 79), (Cell{'a', 0x1E}));
  EXPECT_EQ(localScreen.At(3, 80), (Cell{'b', 0x1E}));
  EXPECT_EQ(localScreen.cursorRow, 4);
  EXPECT_EQ(localScreen.cursorCol, 1);
}

TEST_F(TextScreenTest, NewLineAtTheAreaBottomScrollsOnlyTheArea) {
  for (int row = 1; row <= 25; ++row)
    ScreenWriteCell(row, 1, static_cast<uint8_t>('A' + row - 1), 7);
  ScreenSetColor(0, 4);
  ScreenMoveCursor(23, 10);
  ScreenNewLine();
  EXPECT_EQ(ScreenRowText(1), "B");
  EXPECT_EQ(ScreenRowText(22), "W");
  EXPECT_EQ(ScreenRowText(23), "");
  EXPECT_EQ(localScreen.At(23, 1).attr, 0x40);
  EXPECT_EQ(ScreenRowText(24), "X");
  EXPECT_EQ(ScreenRowText(25), "Y");
  EXPECT_EQ(localScreen.cursorRow, 23);
  EXPECT_EQ(localScreen.cursorCol, 1);
}

TEST_F(TextScreenTest, NewLineBelowTheAreaMovesDownAndStopsAtTheLastRow) {
  ScreenWriteCell(1, 1, 'A', 7);
  ScreenMoveCursor(24, 5);
  ScreenNewLine();
  EXPECT_EQ(localScreen.cursorRow, 25);
  ScreenNewLine();
  EXPECT_EQ(localScreen.cursorRow, 25);
  EXPECT_EQ(ScreenRowText(1), "A");
}

TEST_F(TextScreenTest, ScrollInsideAWholeScreenAreaAndAOneRowArea) {
  for (int row = 1; row <= 25; ++row)
    ScreenWriteCell(row, 1, static_cast<uint8_t>('A' + row - 1), 7);
  ScreenSetTextArea(1, 25);
  ScreenScrollUp();
  EXPECT_EQ(ScreenRowText(1), "B");
  EXPECT_EQ(ScreenRowText(24), "Y");
  EXPECT_EQ(ScreenRowText(25), "");
  ScreenSetTextArea(10, 10);
  ScreenScrollUp();
  EXPECT_EQ(ScreenRowText(9), "J");
  EXPECT_EQ(ScreenRowText(10), "");
  EXPECT_EQ(ScreenRowText(11), "L");
}

TEST_F(TextScreenTest, DirectCellWritesLeaveTheCursorAndIgnoreCellsOffTheScreen) {
  ScreenMoveCursor(5, 5);
  ScreenWriteCell(25, 80, 'Z', 0x70);
  ScreenWriteCell(26, 1, 'Q', 7);
  ScreenWriteCell(1, 0, 'Q', 7);
  EXPECT_EQ(localScreen.At(25, 80), (Cell{'Z', 0x70}));
  EXPECT_EQ(localScreen.cursorRow, 5);
  EXPECT_EQ(localScreen.cursorCol, 5);
  for (const Cell& c : localScreen.cells) EXPECT_NE(c.ch, 'Q');
}

TEST_F(TextScreenTest, ClearingRowsAndTheTextArea) {
  for (int row = 1; row <= 25; ++row) ScreenWriteCell(row, 1, 'x', 7);
  ScreenClearRows(24, 30, 0x70);
  EXPECT_EQ(localScreen.At(24, 80), (Cell{' ', 0x70}));
  EXPECT_EQ(localScreen.At(25, 1), (Cell{' ', 0x70}));
  EXPECT_EQ(ScreenRowText(23), "x");

  ScreenSetTextArea(3, 20);
  ScreenSetColor(7, 1);
  ScreenMoveCursor(15, 15);
  ScreenClearTextArea();
  EXPECT_EQ(ScreenRowText(2), "x");
  EXPECT_EQ(localScreen.At(3, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(localScreen.At(20, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(ScreenRowText(21), "x");
  EXPECT_EQ(localScreen.cursorRow, 3);
  EXPECT_EQ(localScreen.cursorCol, 1);
}

}  // namespace
