#include <algorithm>
#include <array>
#include <string>

#include "core/escape_sequences.h"
#include "core/text_helpers.h"
#include "door/caller_terminal.h"
#include "door/door.h"

namespace {

constexpr int kLastRow = 23;
constexpr int kLastCol = 80;
constexpr std::string_view kReset = "\x1b[0m";

std::string_view ForegroundPart(int fg) {
  static constexpr std::array<std::string_view, 16> kParts = {
      "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
      "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  return fg >= 0 && fg <= 15 ? kParts[fg] : kParts[15];
}

std::string_view BackgroundPart(int bg) {
  static constexpr std::array<std::string_view, 8> kParts = {"40m", "44m", "42m", "46m",
                                                             "41m", "45m", "43m", "47m"};
  return bg >= 1 && bg <= 7 ? kParts[bg] : kParts[0];
}

// Blink goes into the third byte; a bright colour keeps its first copy so "1" stays in force.
std::string WithBlink(const std::string& sequence, int fg) {
  std::string blinking = sequence;
  blinking[2] = '5';
  return fg <= 7 ? blinking : sequence + blinking;
}

// The colour sequence for fg on bg (ESC [1;37;40m when colour is off).
std::string ColorSequence(bool useColor, int fg, int bg) {
  if (!useColor) return "\x1b[1;37;40m";
  std::string sequence(1, kEsc);
  sequence += ForegroundPart(fg);
  sequence += BackgroundPart(bg);
  return sequence;
}

std::string CallSequence(bool useColor, int fg, int bg, bool blink) {
  std::string sequence = ColorSequence(useColor, fg, bg);
  return blink ? WithBlink(sequence, fg) : sequence;
}

bool IsCodeChar(char c) {
  return c == '@' || c == '^' || c == '|' || c == '{' || c == '}' || c == '~' || c == '`';
}

int SpanColor(char code) {
  switch (code) {
    case '@':
      return 11;
    case '^':
      return 12;
    case '|':
      return 13;
    case '{':
      return 14;
    case '}':
      return 15;
    case '~':
      return 9;
    default:
      return 10;
  }
}

// A text being expanded: the coloured bytes, with a mark on each byte that is visible text (the
// inserted sequences are not), so that the plain form is exactly what the coloured form shows.
struct MarkedText {
  std::string bytes;
  std::string visible;  // '1' for a byte of the text, '0' for an inserted sequence byte

  void Append(std::string_view part, bool isText) {
    bytes.append(part);
    visible.append(part.size(), isText ? '1' : '0');
  }
  void AppendFrom(const MarkedText& other, size_t from, size_t to) {
    bytes.append(other.bytes, from, to - from);
    visible.append(other.visible, from, to - from);
  }
  std::string Plain() const {
    std::string plain;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (visible[i] == '1') plain += bytes[i];
    return plain;
  }
};

// Finds the first code character at or after pos with a twin later on; false when none.
bool FindSpan(const std::string& s, size_t pos, size_t& open, size_t& close) {
  for (size_t i = pos; i < s.size(); ++i) {
    if (!IsCodeChar(s[i])) continue;
    size_t twin = s.find(s[i], i + 1);
    if (twin != std::string::npos) {
      open = i;
      close = twin;
      return true;
    }
  }
  return false;
}

// Expands every coloured span; each one is followed by the call's own colour again.
void ExpandInlineCodes(MarkedText& text, bool useColor, int bg, const std::string& callSequence) {
  size_t pos = 0;
  size_t open = 0;
  size_t close = 0;
  while (FindSpan(text.bytes, pos, open, close)) {
    const std::string& s = text.bytes;
    size_t prefix = 0;
    bool dark = false;
    bool blink = false;
    if (open >= 2 && (s.compare(open - 2, 2, "%*") == 0 || s.compare(open - 2, 2, "*%") == 0)) {
      prefix = 2;
      dark = blink = true;
    } else if (open >= 1 && s[open - 1] == '*') {
      prefix = 1;
      dark = true;
    } else if (open >= 1 && s[open - 1] == '%') {
      prefix = 1;
      blink = true;
    }
    int color = SpanColor(s[open]) - (dark ? 8 : 0);
    std::string spanSequence = ColorSequence(useColor, color, bg);
    if (blink) spanSequence = WithBlink(spanSequence, color);

    MarkedText rebuilt;
    rebuilt.AppendFrom(text, 0, open - prefix);
    rebuilt.Append(kReset, false);
    rebuilt.Append(spanSequence, false);
    rebuilt.AppendFrom(text, open + 1, close);
    rebuilt.Append(kReset, false);
    rebuilt.Append(callSequence, false);
    rebuilt.AppendFrom(text, close + 1, s.size());
    text = std::move(rebuilt);
    pos = open + 1;
  }
}

}  // namespace

std::string CallerTerminal::AnsiColor(int fg, int bg) const {
  return ColorSequence(useColor, fg, bg);
}

void CallerTerminal::ConsoleWrite(std::string_view bytes) {
  for (int bells = console.Write(screen, bytes); bells > 0; --bells) machine_.LocalBeep();
}

void CallerTerminal::ShowSent(size_t keep) {
  if (unshown.size() <= keep) return;
  size_t count = unshown.size() - keep;
  for (int bells = console.Write(screen, unshown, count); bells > 0; --bells) machine_.LocalBeep();
  unshown.erase(0, count);
}

void CallerTerminal::PrintAt(std::string_view text, const PrintOptions& o) {
  int trackedRow = o.row != 0 ? o.row : cursorRow;
  int trackedCol = o.col != 0 ? o.col : cursorCol;

  std::string cased = o.textCase == TextCase::kUpper   ? Upper(text)
                      : o.textCase == TextCase::kLower ? Lower(text)
                                                       : std::string(text);

  std::string callSequence = CallSequence(useColor, o.fg, o.bg, o.blink);
  MarkedText marked;
  marked.Append(callSequence, false);
  marked.Append(cased, true);
  if (o.inlineCodes) ExpandInlineCodes(marked, useColor, o.bg, callSequence);
  std::string plain = marked.Plain();

  trackedRow = std::clamp(trackedRow, 1, kLastRow);
  trackedCol = std::clamp(trackedCol, 1, kLastCol);
  if (o.centre && plain.size() <= static_cast<size_t>(kLastCol)) {
    int spare = kLastCol - static_cast<int>(plain.size());
    trackedCol = spare >= 2 ? spare / 2 : 1;
  }
  cursorRow = static_cast<int16_t>(trackedRow);
  cursorCol = static_cast<int16_t>(trackedCol);

  std::string out;
  if (ansiDetected) {
    out = std::string(1, kEsc) + "[" + Decimal(trackedRow) + ";" + Decimal(trackedCol) + "f";
    out += useColor ? marked.bytes : plain;
    out += kReset;
  } else {
    out = plain;
  }

  if (localDisplay) {
    screen.MoveCursor(trackedRow, trackedCol);
    ConsoleWrite(out);
  }
  if (!isLocal) {
    if (o.beep) out += '\a';
    port.SendString(out);
  }

  cursorCol = static_cast<int16_t>(
      std::min<size_t>(static_cast<size_t>(trackedCol) + plain.size(), kLastCol));
  if (o.newLine) NewLines(1);
  screen.SetColor(15, 0);
}

void CallerTerminal::NewLines(int count) {
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (!isLocal) port.SendString("\r\n");
    if (localDisplay) screen.NewLine();
    ++cursorRow;
    if (cursorRow > kLastRow) {
      cursorRow = kLastRow;
      // At the bottom row the caller gets one more line end.
      if (!isLocal) port.SendString("\r\n");
    }
  }
  cursorCol = 1;
}

void CallerTerminal::ClearToEol(int row, int col, int bg) {
  if (row < 1 || row > kLastRow || col < 1 || col > kLastCol) return;
  std::string erase = AnsiColor(15, bg) + "\x1b[0K";

  if (localDisplay) {
    screen.MoveCursor(row, col);
    ConsoleWrite(erase);
  }
  if (!isLocal) {
    PrintAt("", {.fg = kBlack, .row = row, .col = col});
    // A terminal without ANSI would show the sequence as text.
    if (ansiDetected) port.SendString(erase);
  }
  PrintAt("", {.fg = kBlack, .row = cursorRow, .col = cursorCol});
  screen.MoveCursor(cursorRow, cursorCol);
}
void CallerTerminal::ClearScreen(int bg) {
  cursorRow = 1;
  cursorCol = 1;
  if (bg >= 32) {
    bg = 0;
  } else if (bg >= 24) {
    bg -= 24;
  } else if (bg >= 16) {
    bg -= 16;
  } else if (bg >= 8) {
    bg -= 8;
  }
  // ANSI.SYS homes the cursor on ESC [2J; VT100-class terminals leave it where it was, so the
  // clear says where the next output starts.
  std::string clear = AnsiColor(15, bg) + "\x1b[2J\x1b[H";

  if (!isLocal) port.SendString(ansiDetected ? clear : "\f");
  if (localDisplay) {
    screen.MoveCursor(1, 1);
    if (ansiDetected) {
      ConsoleWrite(clear);
    } else {
      screen.SetColor(15, bg);
      screen.ClearTextArea();
    }
  }
}

void Door::ClearScreen(int bg) {
  terminal.ClearScreen(bg);
  if (terminal.localDisplay) RefreshStatus();
}
