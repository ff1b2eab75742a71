/*
 * Changes the screen's cells, cursor and text area: PutChar writes and advances, NewLine moves
 * down or calls ScrollUp, and ScrollUp blanks the freed row through ClearRows. The setters clamp
 * rows and columns because At checks no bounds.
 */
#include "core/text_screen.h"

#include <algorithm>

void TextScreen::SetTextArea(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  areaTop = top;
  areaBottom = bottom;
}

void TextScreen::MoveCursor(int row, int col) {
  cursorRow = std::clamp(row, 1, kRows);
  cursorCol = std::clamp(col, 1, kCols);
}

void TextScreen::ShowCursor(bool visible) {
  cursorVisible = visible;
}

// Bit 4 of fg becomes the blink bit 7: fg 30 on bg 1 gives 128 + 16 + 14 = 158.
void TextScreen::SetColor(int fg, int bg) {
  attr = static_cast<uint8_t>((fg & 16) * 8 + (bg & 7) * 16 + (fg & 15));
}

void TextScreen::PutChar(uint8_t ch) {
  At(cursorRow, cursorCol) = Cell{ch, attr};
  if (cursorCol < kCols) {
    ++cursorCol;
  } else {
    NewLine();
  }
}

// Only the area's bottom row scrolls; below it the cursor steps down and stays at row 25.
void TextScreen::NewLine() {
  cursorCol = 1;
  if (cursorRow == areaBottom) {
    ScrollUp();
  } else if (cursorRow < kRows) {
    ++cursorRow;
  }
}

void TextScreen::ScrollUp() {
  auto rowStart = [this](int row) { return cells.begin() + (row - 1) * kCols; };
  // Source and target overlap; a forward copy is right because the rows move towards the start.
  std::copy(rowStart(areaTop + 1), rowStart(areaBottom + 1), rowStart(areaTop));
  ClearRows(areaBottom, areaBottom, attr);
}

void TextScreen::WriteCell(int row, int col, uint8_t ch, uint8_t cellAttr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  At(row, col) = Cell{ch, cellAttr};
}

void TextScreen::ClearRows(int top, int bottom, uint8_t cellAttr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, kRows);
  for (int row = top; row <= bottom; ++row) {
    for (int col = 1; col <= kCols; ++col) At(row, col) = Cell{' ', cellAttr};
  }
}

void TextScreen::ClearTextArea() {
  ClearRows(areaTop, areaBottom, attr);
  cursorRow = areaTop;
  cursorCol = 1;
}
