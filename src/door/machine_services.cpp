#include "screen/machine_services.h"

#include <cmath>

#include "platform/dos_environment.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "serial/serial_port.h"

namespace {

constexpr double kTimerTickMicros = 54925.4;  // one tick of the PC timer (about 18.2 a second)
constexpr int kTicksPerUnit = 18;
constexpr uint8_t kFullBlock = 219;
constexpr size_t kMaxNameLength = 79;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void Delay(int units) {
  if (units <= 0) return;
  TheMachine().Sleep(std::llround(units * kTicksPerUnit * kTimerTickMicros));
  // A line that dropped during the pause is noticed at once.
  SerialPort::CheckCarrierNotice();
}

void BigText(std::string_view text, std::string_view fill, int row, int col, uint8_t attr) {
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
        ScreenWriteCell(row + r, left + b, fillChar, attr);
        lastRow = row + r;
        lastCol = left + b;
      }
    }
  }
  if (lastRow != 0) ScreenMoveCursor(lastRow, lastCol);
}

void LocalBackspace(int16_t& row, int16_t& col) {
  int r = localScreen.cursorRow;
  int c = localScreen.cursorCol;
  if (c > 1) {
    --c;
  } else if (r > 1) {
    --r;
    c = TextScreen::kCols;
  }
  ScreenWriteCell(r, c, ' ', localScreen.attr);
  // The cursor steps past the blank as a written character would, but never scrolls the screen.
  if (c < TextScreen::kCols) {
    ScreenMoveCursor(r, c + 1);
  } else {
    ScreenMoveCursor(r + 1, 1);
  }
  row = static_cast<int16_t>(r);
  col = static_cast<int16_t>(c);
}

void PackAttr(int fg, int bg, uint8_t& attr) {
  attr = static_cast<uint8_t>((fg & 16) * 8 + (bg & 15) * 16 + (fg & 15));
}

void UnpackAttr(uint8_t attr, int& fg, int& bg) {
  fg = (attr & 15) + ((attr & 0x80) != 0 ? 16 : 0);
  bg = (attr / 16) & 7;
}

void ScreenSave(ScreenBuffer& buffer) {
  for (size_t i = 0; i < buffer.size(); ++i) {
    const Cell& cell = localScreen.cells[i];
    buffer[i] = static_cast<uint16_t>(cell.ch | (cell.attr << 8));
  }
}

bool FileExists(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return false;
  return DosRegularFileExists(name);
}

void DosVersion(int16_t& major, int16_t& minor) {
  if (dosVersion.major == 0) {
    major = 1;
    minor = 0;
    return;
  }
  major = static_cast<int16_t>(dosVersion.major);
  minor = static_cast<int16_t>(dosVersion.minor);
}

void ProperCase(std::string& text) {
  bool inWord = false;
  for (char& c : text) {
    if (!IsLetter(c)) {
      inWord = false;
      continue;
    }
    if (inWord) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    inWord = true;
  }
}
