#include <cmath>

#include "core/big_font.h"
#include "door/caller_terminal.h"
#include "door/door.h"
#include "os/hangup_signals.h"

namespace {

constexpr double kTimerTickMicros = 54925.4;  // one tick of the PC timer (about 18.2 a second)
constexpr int kTicksPerUnit = 18;
constexpr uint8_t kFullBlock = 219;
constexpr size_t kMaxNameLength = 79;

int64_t DelayMicros(int units) {
  return std::llround(units * kTicksPerUnit * kTimerTickMicros);
}

}  // namespace

void CallerTerminal::Delay(int units) {
  if (units <= 0) return;
  machine_.RenderLocalScreen(screen);
  machine_.Sleep(DelayMicros(units), port.line());
  // A line that dropped during the pause is noticed at once.
  port.CheckCarrierNotice();
}

void CallerTerminal::DelayForCursorReport(int units) {
  if (units <= 0) return;
  machine_.RenderLocalScreen(screen);
  const int64_t end = machine_.MonotonicMicros() + DelayMicros(units);
  for (int64_t left; (left = end - machine_.MonotonicMicros()) > 0;) {
    if (port.CursorReportReceived() || HangupSignalled() || port.NoCarrier() != 0) break;
    if (!port.HasRoomToReceive()) {
      // A flood that holds no report: the rest waits on the line, as in a plain pause.
      machine_.Sleep(left, port.line());
      break;
    }
    machine_.WaitForLine(port.line(), left);
  }
  port.CheckCarrierNotice();
}

void CallerTerminal::BigText(std::string_view text, std::string_view fill, int row, int col,
                             uint8_t attr) {
  if (text.empty()) return;
  uint8_t fillChar = fill.empty() ? kFullBlock : static_cast<uint8_t>(fill[0]);
  int lastRow = 0;
  int lastCol = 0;
  for (size_t index = 0; index < text.size(); ++index) {
    const auto& glyph = BigFontGlyph(static_cast<uint8_t>(text[index]));
    int left = col + 8 * static_cast<int>(index);
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) {
        if ((glyph[r] & (0x80 >> b)) == 0) continue;
        screen.WriteCell(row + r, left + b, fillChar, attr);
        lastRow = row + r;
        lastCol = left + b;
      }
    }
  }
  if (lastRow != 0) screen.MoveCursor(lastRow, lastCol);
}

void CallerTerminal::LocalBackspace(int16_t& row, int16_t& col) {
  int r = screen.cursorRow;
  int c = screen.cursorCol;
  if (c > 1) {
    --c;
  } else if (r > 1) {
    --r;
    c = TextScreen::kCols;
  }
  screen.WriteCell(r, c, ' ', screen.attr);
  // The cursor steps past the blank as a written character would, but never scrolls the screen.
  if (c < TextScreen::kCols) {
    screen.MoveCursor(r, c + 1);
  } else {
    screen.MoveCursor(r + 1, 1);
  }
  row = static_cast<int16_t>(r);
  col = static_cast<int16_t>(c);
}

void CallerTerminal::ScreenSave(ScreenBuffer& buffer) const {
  for (size_t i = 0; i < buffer.size(); ++i) {
    const Cell& cell = screen.cells[i];
    buffer[i] = static_cast<uint16_t>(cell.ch | (cell.attr << 8));
  }
}

bool Door::FileExists(std::string_view name) const {
  name = name.substr(0, name.find('\0'));
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return false;
  return RegularFileExists(files.Path(name));
}
