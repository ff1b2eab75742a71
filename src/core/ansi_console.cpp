#include "core/ansi_console.h"

#include <string.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The length of the colour change (ESC "[" digits and separators "m") at bytes[at], 0 for any
// other sequence or one cut short.
size_t ColourChangeLength(std::string_view bytes, size_t at) {
  if (at + 2 >= bytes.size() || bytes[at + 1] != '[') return 0;
#if defined(__SSE2__)
  if (at + 16 <= bytes.size()) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    __m128i digitOrSeparator =
        _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')),
                         _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8('0')), v),
                                       _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(';')), v)));
    unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(digitOrSeparator)) & 0xFFFCu;
    if (others != 0) {
      auto k = static_cast<size_t>(__builtin_ctz(others));
      return bytes[at + k] == 'm' ? k + 1 : 0;
    }
  }
#endif
  for (size_t k = at + 2; k < bytes.size(); ++k) {
    char c = bytes[k];
    if (c == 'm') return k + 1 - at;
    if ((c < '0' || c > '9') && c != ';') return 0;
  }
  return 0;
}

// A colour change whose first parameter is empty or zero: it resets every attribute first.
bool IsReset(std::string_view bytes, size_t at) {
  size_t k = at + 2;
  while (bytes[k] == '0') ++k;
  return bytes[k] == ';' || bytes[k] == 'm';
}

bool OtherControl(uint8_t b) {
  return b < 0x20 && b != kEsc && b != '\r' && b != '\n';
}

// The length of the front of bytes made only of characters, CR, LF and colour changes: what
// keeps the cursor on its row but for line feeds and wrapping. Looked at sixteen bytes at a time
// where the processor can.
size_t PlainStretch(std::string_view bytes) {
  const size_t size = bytes.size();
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    auto mask = [&v](char c) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    };
    unsigned escapes = mask(static_cast<char>(kEsc));
    unsigned controls = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v)));
    unsigned others = controls & ~escapes & ~mask('\r') & ~mask('\n');
    unsigned before = others != 0 ? (1u << __builtin_ctz(others)) - 1 : 0xFFFFu;
    for (unsigned m = escapes & before; m != 0; m &= m - 1) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(m));
      if (ColourChangeLength(bytes, at) == 0) return at;
    }
    if (others != 0) return i + static_cast<size_t>(__builtin_ctz(others));
  }
#endif
  // A colour change holds no control byte, so each byte is looked at alone.
  for (; i < size; ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (OtherControl(b) || (b == kEsc && ColourChangeLength(bytes, i) == 0)) return i;
  }
  return size;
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

size_t AnsiConsole::PassScrolledOff(TextScreen& screen, std::string_view bytes, size_t limit,
                                    size_t& scanned) {
  const int rows = screen.areaBottom - screen.areaTop + 1;
  const size_t end = PlainStretch(bytes);
  scanned = end;
  // The cut: the end of a CR LF at or before limit with as many line feeds after it, inside the
  // stretch, as the area has rows. Each of them scrolls, so all the front wrote is gone.
  size_t cut = 0;
  int after = 0;
  for (size_t pos = end; pos > 0 && cut == 0; ++after) {
    const void* found = memrchr(bytes.data(), '\n', pos);
    if (found == nullptr) return 0;
    auto feed = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
    if (feed == 0) return 0;
    if (after >= rows && feed + 1 <= limit && bytes[feed - 1] == '\r') cut = feed + 1;
    pos = feed;
  }
  if (cut == 0) return 0;
  // Its colour changes still count, from the last one that starts with a reset (which makes the
  // earlier ones moot); its last CR LF leaves the cursor at column 1 of the same row.
  size_t from = bytes.rfind(static_cast<char>(kEsc), cut - 1);
  while (from != std::string_view::npos && !IsReset(bytes, from))
    from = from == 0 ? std::string_view::npos : bytes.rfind(static_cast<char>(kEsc), from - 1);
  for (size_t at = bytes.find(static_cast<char>(kEsc), from == std::string_view::npos ? 0 : from);
       at < cut; at = bytes.find(static_cast<char>(kEsc), at)) {
    StartSequence();
    for (at += 2; bytes[at] != 'm'; ++at) CsiByte(screen, static_cast<uint8_t>(bytes[at]));
    state_ = State::Ground;
    SelectGraphicRendition(screen);
  }
  screen.cursorCol = 1;
  return cut;
}

int AnsiConsole::Write(TextScreen& screen, std::string_view bytes, size_t count) {
  int bells = 0;
  size_t i = 0;
  const size_t size = std::min(count, bytes.size());
  size_t scanned = 0;  // bytes before it were looked at for a scrolled-away front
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
        if (b == '\n' && screen.cursorRow == screen.areaBottom && i + 1 >= scanned &&
            i + 1 < size) {
          size_t looked = 0;
          size_t passed = PassScrolledOff(screen, bytes.substr(i + 1), size - (i + 1), looked);
          scanned = i + 1 + looked;
          i += passed;
        }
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
