#include "core/ansi_console.h"

#include <algorithm>

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kBel = 7;
constexpr int kMaxParamValue = 9999;

// ANSI colour numbers (red = 1, blue = 4) to PC colour numbers (blue = 1, red = 4).
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

void LineFeed(TextScreen& screen) {
  if (screen.cursorRow == screen.areaBottom) {
    screen.ScrollUp();
  } else if (screen.cursorRow < TextScreen::kRows) {
    ++screen.cursorRow;
  }
}

void Tab(TextScreen& screen) {
  int next = (screen.cursorCol - 1) / 8 * 8 + 9;
  screen.cursorCol = std::min(next, TextScreen::kCols);
}

void EraseToEndOfLine(TextScreen& screen) {
  for (int col = screen.cursorCol; col <= TextScreen::kCols; ++col)
    screen.At(screen.cursorRow, col) = Cell{' ', screen.attr};
}

// A run of ordinary characters goes straight into the row, as many as fit before column 80; only
// the character that lands on column 80 takes the wrapping path. Long screen files are mostly
// such runs.
void PutRun(TextScreen& screen, std::string_view run) {
  const uint8_t attr = screen.attr;
  size_t pos = 0;
  while (pos < run.size()) {
    auto room = static_cast<size_t>(TextScreen::kCols - screen.cursorCol);
    size_t count = std::min(room, run.size() - pos);
    Cell* cell = &screen.At(screen.cursorRow, screen.cursorCol);
    for (size_t k = 0; k < count; ++k) cell[k] = Cell{static_cast<uint8_t>(run[pos + k]), attr};
    screen.cursorCol += static_cast<int>(count);
    pos += count;
    if (pos < run.size()) screen.PutChar(static_cast<uint8_t>(run[pos++]));
  }
}

}  // namespace

int AnsiConsole::Param(int index, int fallback) const {
  if (index >= count_ || params_[index] == 0) return fallback;
  return params_[index];
}

void AnsiConsole::SelectGraphicRendition(TextScreen& screen) {
  if (screen.attr != attrAfterSgr_) reverse_ = false;
  uint8_t a = screen.attr;
  int fg = a & 7;
  int bg = (a >> 4) & 7;
  if (reverse_) std::swap(fg, bg);
  bool bright = a & 8;
  bool blink = a & 0x80;
  for (int i = 0; i < std::max(count_, 1); ++i) {
    int p = i < count_ ? params_[i] : 0;
    if (p == 0) {
      fg = 7, bg = 0, bright = false, blink = false, reverse_ = false;
    } else if (p == 1) {
      bright = true;
    } else if (p == 5) {
      blink = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p >= 30 && p <= 37) {
      fg = kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      bg = kAnsiToPc[p - 40];
    }
  }
  if (reverse_) std::swap(fg, bg);
  screen.attr = static_cast<uint8_t>((blink ? 0x80 : 0) | bg << 4 | (bright ? 8 : 0) | fg);
  attrAfterSgr_ = screen.attr;
}

void AnsiConsole::Dispatch(TextScreen& screen, uint8_t final) {
  if (privateMarker_) return;
  int row = screen.cursorRow;
  int col = screen.cursorCol;
  switch (final) {
    case 'H':
    case 'f':
      screen.MoveCursor(Param(0, 1), Param(1, 1));
      break;
    case 'A':
      screen.MoveCursor(row - Param(0, 1), col);
      break;
    case 'B':
      screen.MoveCursor(row + Param(0, 1), col);
      break;
    case 'C':
      screen.MoveCursor(row, col + Param(0, 1));
      break;
    case 'D':
      screen.MoveCursor(row, col - Param(0, 1));
      break;
    case 's':
      savedRow_ = row;
      savedCol_ = col;
      break;
    case 'u':
      screen.MoveCursor(savedRow_, savedCol_);
      break;
    case 'J':
      screen.ClearRows(1, TextScreen::kRows, screen.attr);
      screen.MoveCursor(1, 1);
      break;
    case 'K':
      if (Param(0, 0) == 0) EraseToEndOfLine(screen);
      break;
    case 'm':
      SelectGraphicRendition(screen);
      break;
    default:  // the cursor report request and every other sequence do nothing here
      break;
  }
}

bool AnsiConsole::Ground(TextScreen& screen, uint8_t b) {
  switch (b) {
    case kEsc:
      state_ = State::Escape;
      break;
    case kBel:
      return true;
    case '\b':
      if (screen.cursorCol > 1) --screen.cursorCol;
      break;
    case '\t':
      Tab(screen);
      break;
    case '\n':
      LineFeed(screen);
      break;
    case '\r':
      screen.cursorCol = 1;
      break;
    default:
      screen.PutChar(b);
      break;
  }
  return false;
}

void AnsiConsole::StartSequence() {
  state_ = State::Csi;
  count_ = 0;
  params_.fill(0);
  privateMarker_ = false;
}

bool AnsiConsole::CsiByte(TextScreen& screen, uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (count_ == 0) count_ = 1;
    int& p = params_[count_ - 1];
    p = std::min(p * 10 + (b - '0'), kMaxParamValue);
  } else if (b == ';') {
    if (count_ == 0) count_ = 1;
    if (count_ < kMaxParams) ++count_;
  } else if (b == '?' || b == '=' || b == '>' || b == '<') {
    privateMarker_ = true;
  } else if (b >= 0x20 && b <= 0x3F) {
    // Intermediate bytes: part of a sequence the console does not know.
    privateMarker_ = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::Ground;
    Dispatch(screen, b);
  } else {
    // A byte that cannot be part of a sequence ends it and is shown as usual.
    state_ = State::Ground;
    return Ground(screen, b);
  }
  return false;
}

int AnsiConsole::Write(TextScreen& screen, std::string_view bytes) {
  int bells = 0;
  size_t i = 0;
  const size_t size = bytes.size();
  while (i < size) {
    auto b = static_cast<uint8_t>(bytes[i]);
    switch (state_) {
      case State::Ground:
        if (b >= 32) {
          size_t end = i;
          while (end < size && static_cast<uint8_t>(bytes[end]) >= 32) ++end;
          PutRun(screen, bytes.substr(i, end - i));
          i = end;
          continue;
        }
        bells += Ground(screen, b) ? 1 : 0;
        break;
      case State::Escape:
        if (b == '[') {
          StartSequence();
        } else if (b != kEsc) {
          state_ = State::Ground;
        }
        break;
      case State::Csi:
        // The digits and separators of a sequence, most of a colour change, stay in this loop.
        while (b >= '0' && b <= ';' && b != ':') {
          if (count_ == 0) count_ = 1;
          if (b == ';') {
            if (count_ < kMaxParams) ++count_;
          } else {
            int& p = params_[count_ - 1];
            p = std::min(p * 10 + (b - '0'), kMaxParamValue);
          }
          if (++i == size) return bells;
          b = static_cast<uint8_t>(bytes[i]);
        }
        bells += CsiByte(screen, b) ? 1 : 0;
        break;
    }
    ++i;
  }
  return bells;
}
