// The local screen kept in memory: a PC text screen of 80 x 25 cells of CP437 character and
// attribute byte, with cursor, current colour and the text area (the rows that scroll). It is pure
// data with its own mutations; the local terminal renders it and the ANSI console writes into it.
#pragma once

#include <array>
#include <cstdint>

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

struct TextScreen {
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  std::array<Cell, kRows * kCols> cells{};
  int cursorRow = 1;  // 1-based
  int cursorCol = 1;
  bool cursorVisible = true;
  uint8_t attr = 7;  // current colour for written characters
  int areaTop = 1;   // text area: the rows that scroll
  int areaBottom = 23;

  Cell& At(int row, int col) { return cells[(row - 1) * kCols + (col - 1)]; }
  const Cell& At(int row, int col) const { return cells[(row - 1) * kCols + (col - 1)]; }
  bool operator==(const TextScreen&) const = default;

  // Rows top..bottom become the text area (clamped to 1-25).
  void SetTextArea(int top, int bottom);
  // Cursor to (row, col), clamped to the screen.
  void MoveCursor(int row, int col);
  void ShowCursor(bool visible);
  // The current colour from foreground 0-15 (16-31 blinking) and background 0-7.
  void SetColor(int fg, int bg);
  // Writes one character at the cursor in the current colour and advances; past column 80 the
  // cursor wraps to the next line, which scrolls the text area when it leaves its bottom row.
  void PutChar(uint8_t ch);
  // Cursor to column 1 of the next line of the text area, scrolling it at its bottom row.
  void NewLine();
  // Scrolls the text area up one line, blanking its last row in the current colour.
  void ScrollUp();
  // Writes one cell directly (the status rows, BigText, screen copies); the cursor does not move.
  void WriteCell(int row, int col, uint8_t ch, uint8_t attr);
  // Blanks rows top..bottom in the given attribute.
  void ClearRows(int top, int bottom, uint8_t attr);
  // Blanks the text area in the current colour and homes the cursor to its first row.
  void ClearTextArea();
  // Fresh screen: blank, grey on black, cursor home, rows 1-23 the text area.
  void Reset() { *this = TextScreen{}; }
};
