#include "platform/text_screen.h"

#include <algorithm>

TextScreen localScreen;

void ScreenSetTextArea(int top, int bottom) {
  top = std::clamp(top, 1, TextScreen::kRows);
  bottom = std::clamp(bottom, top, TextScreen::kRows);
  localScreen.areaTop = top;
  localScreen.areaBottom = bottom;
}

void ScreenMoveCursor(int row, int col) {
  localScreen.cursorRow = std::clamp(row, 1, TextScreen::kRows);
  localScreen.cursorCol = std::clamp(col, 1, TextScreen::kCols);
}

void ScreenShowCursor(bool visible) {
  localScreen.cursorVisible = visible;
}

void ScreenSetColor(int fg, int bg) {
  localScreen.attr = static_cast<uint8_t>((fg & 16) * 8 + (bg & 7) * 16 + (fg & 15));
}

void ScreenPutChar(uint8_t ch) {
  localScreen.At(localScreen.cursorRow, localScreen.cursorCol) = Cell{ch, localScreen.attr};
  if (localScreen.cursorCol < TextScreen::kCols) {
    ++localScreen.cursorCol;
  } else {
    ScreenNewLine();
  }
}

void ScreenNewLine() {
  localScreen.cursorCol = 1;
  if (localScreen.cursorRow == localScreen.areaBottom) {
    ScreenScrollUp();
  } else if (localScreen.cursorRow < TextScreen::kRows) {
    ++localScreen.cursorRow;
  }
}

void ScreenScrollUp() {
  auto rowStart = [](int row) { return localScreen.cells.begin() + (row - 1) * TextScreen::kCols; };
  std::copy(rowStart(localScreen.areaTop + 1), rowStart(localScreen.areaBottom + 1),
            rowStart(localScreen.areaTop));
  ScreenClearRows(localScreen.areaBottom, localScreen.areaBottom, localScreen.attr);
}

void ScreenWriteCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > TextScreen::kRows || col < 1 || col > TextScreen::kCols) return;
  localScreen.At(row, col) = Cell{ch, attr};
}

void ScreenClearRows(int top, int bottom, uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, TextScreen::kRows);
  for (int row = top; row <= bottom; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) localScreen.At(row, col) = Cell{' ', attr};
  }
}

void ScreenClearTextArea() {
  ScreenClearRows(localScreen.areaTop, localScreen.areaBottom, localScreen.attr);
  localScreen.cursorRow = localScreen.areaTop;
  localScreen.cursorCol = 1;
}

void ScreenReset() {
  localScreen = TextScreen{};
}
