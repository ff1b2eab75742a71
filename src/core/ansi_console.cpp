#include "platform/ansi_console.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "platform/text_screen.h"

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kMaxParams = 16;
constexpr int kMaxParamValue = 9999;

// ANSI colour numbers (red = 1, blue = 4) to PC colour numbers (blue = 1, red = 4).
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

enum class State { Ground, Escape, Csi };

struct Parser {
  State state = State::Ground;
  std::array<int, kMaxParams> params{};
  int count = 0;               // parameters started so far
  bool privateMarker = false;  // "?", "=", ">" or "<" after "[" (mode settings the console ignores)
  int savedRow = 1;
  int savedCol = 1;
  // Reverse video stays in force until SGR 0; it is forgotten when the colour was changed by
  // other means since the last SGR.
  bool reverse = false;
  uint8_t attrAfterSgr = 7;
};

Parser parser;

int Param(int index, int fallback) {
  if (index >= parser.count || parser.params[index] == 0) return fallback;
  return parser.params[index];
}

void LineFeed() {
  if (localScreen.cursorRow == localScreen.areaBottom) {
    ScreenScrollUp();
  } else if (localScreen.cursorRow < TextScreen::kRows) {
    ++localScreen.cursorRow;
  }
}

void Tab() {
  int next = (localScreen.cursorCol - 1) / 8 * 8 + 9;
  localScreen.cursorCol = std::min(next, TextScreen::kCols);
}

void SelectGraphicRendition() {
  if (localScreen.attr != parser.attrAfterSgr) parser.reverse = false;
  uint8_t a = localScreen.attr;
  int fg = a & 7;
  int bg = (a >> 4) & 7;
  if (parser.reverse) std::swap(fg, bg);
  bool bright = a & 8;
  bool blink = a & 0x80;
  for (int i = 0; i < std::max(parser.count, 1); ++i) {
    int p = i < parser.count ? parser.params[i] : 0;
    if (p == 0) {
      fg = 7, bg = 0, bright = false, blink = false, parser.reverse = false;
    } else if (p == 1) {
      bright = true;
    } else if (p == 5) {
      blink = true;
    } else if (p == 7) {
      parser.reverse = true;
    } else if (p >= 30 && p <= 37) {
      fg = kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      bg = kAnsiToPc[p - 40];
    }
  }
  if (parser.reverse) std::swap(fg, bg);
  localScreen.attr = static_cast<uint8_t>((blink ? 0x80 : 0) | bg << 4 | (bright ? 8 : 0) | fg);
  parser.attrAfterSgr = localScreen.attr;
}

void EraseToEndOfLine() {
  for (int col = localScreen.cursorCol; col <= TextScreen::kCols; ++col) {
    localScreen.At(localScreen.cursorRow, col) = Cell{' ', localScreen.attr};
  }
}

void Dispatch(uint8_t final) {
  if (parser.privateMarker) return;
  int row = localScreen.cursorRow;
  int col = localScreen.cursorCol;
  switch (final) {
    case 'H':
    case 'f':
      ScreenMoveCursor(Param(0, 1), Param(1, 1));
      break;
    case 'A':
      ScreenMoveCursor(row - Param(0, 1), col);
      break;
    case 'B':
      ScreenMoveCursor(row + Param(0, 1), col);
      break;
    case 'C':
      ScreenMoveCursor(row, col + Param(0, 1));
      break;
    case 'D':
      ScreenMoveCursor(row, col - Param(0, 1));
      break;
    case 's':
      parser.savedRow = row;
      parser.savedCol = col;
      break;
    case 'u':
      ScreenMoveCursor(parser.savedRow, parser.savedCol);
      break;
    case 'J':
      ScreenClearRows(1, TextScreen::kRows, localScreen.attr);
      ScreenMoveCursor(1, 1);
      break;
    case 'K':
      if (Param(0, 0) == 0) EraseToEndOfLine();
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    default:  // the cursor report request and every other sequence do nothing here
      break;
  }
}

void Ground(uint8_t b) {
  switch (b) {
    case kEsc:
      parser.state = State::Escape;
      break;
    case '\a':
      if (MachineInstalled()) TheMachine().LocalBeep();
      break;
    case '\b':
      if (localScreen.cursorCol > 1) --localScreen.cursorCol;
      break;
    case '\t':
      Tab();
      break;
    case '\n':
      LineFeed();
      break;
    case '\r':
      localScreen.cursorCol = 1;
      break;
    default:
      ScreenPutChar(b);
      break;
  }
}

void StartSequence() {
  parser.state = State::Csi;
  parser.count = 0;
  parser.params.fill(0);
  parser.privateMarker = false;
}

void CsiByte(uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (parser.count == 0) parser.count = 1;
    int& p = parser.params[parser.count - 1];
    p = std::min(p * 10 + (b - '0'), kMaxParamValue);
  } else if (b == ';') {
    if (parser.count == 0) parser.count = 1;
    if (parser.count < kMaxParams) ++parser.count;
  } else if (b == '?' || b == '=' || b == '>' || b == '<') {
    parser.privateMarker = true;
  } else if (b >= 0x20 && b <= 0x3F) {
    // Intermediate bytes: part of a sequence the console does not know.
    parser.privateMarker = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    parser.state = State::Ground;
    Dispatch(b);
  } else {
    // A byte that cannot be part of a sequence ends it and is shown as usual.
    parser.state = State::Ground;
    Ground(b);
  }
}

// A run of ordinary characters goes straight into the row; only the character that reaches
// column 80 takes the wrapping path. Long screen files are mostly such runs.
void PutRun(std::string_view run) {
  const uint8_t attr = localScreen.attr;
  for (char c : run) {
    auto ch = static_cast<uint8_t>(c);
    if (localScreen.cursorCol < TextScreen::kCols)
      localScreen.At(localScreen.cursorRow, localScreen.cursorCol++) = Cell{ch, attr};
    else
      ScreenPutChar(ch);
  }
}

}  // namespace

void ConsoleWrite(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<uint8_t>(bytes[i]);
    switch (parser.state) {
      case State::Ground:
        if (b >= 32) {
          size_t end = i;
          while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) >= 32) ++end;
          PutRun(bytes.substr(i, end - i));
          i = end;
          continue;
        }
        Ground(b);
        break;
      case State::Escape:
        if (b == '[') {
          StartSequence();
        } else if (b != kEsc) {
          parser.state = State::Ground;
        }
        break;
      case State::Csi:
        CsiByte(b);
        break;
    }
    ++i;
  }
}

void ConsoleReset() {
  parser = Parser{};
}
