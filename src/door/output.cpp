#include "screen/output.h"

#include <algorithm>
#include <array>

#include "bbs/door_context.h"
#include "door/input_engine.h"
#include "platform/ansi_console.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "screen/status_line.h"
#include "serial/serial_port.h"

namespace {

constexpr int kLastRow = 23;
constexpr int kLastCol = 80;
constexpr char kEsc = 27;
const std::string kReset = "\x1b[0m";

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

std::string CallSequence(int fg, int bg, bool blink) {
  std::string sequence = AnsiColor(fg, bg);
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
void ExpandInlineCodes(MarkedText& text, int bg, const std::string& callSequence) {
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
    std::string spanSequence = AnsiColor(color, bg);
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

bool LocalDisplayOn() {
  return door.localDisplay == kTrue;
}
bool RemoteCaller() {
  return door.isLocal == 0;
}

}  // namespace

std::string AnsiColor(int fg, int bg) {
  if (door.useColor == 0) return "\x1b[1;37;40m";
  std::string sequence(1, kEsc);
  sequence += ForegroundPart(fg);
  sequence += BackgroundPart(bg);
  return sequence;
}

void PrintAt(std::string_view text, int fg, int bg, int blink, int beep, int row, int col,
             int newLine, int centre, int caseMode, int inlineCodes) {
  int trackedRow = row != 0 ? row : door.cursorRow;
  int trackedCol = col != 0 ? col : door.cursorCol;

  std::string cased = caseMode == 1    ? Upper(text)
                      : caseMode == -1 ? Lower(text)
                                       : std::string(text);

  std::string callSequence = CallSequence(fg, bg, blink != 0);
  MarkedText marked;
  marked.Append(callSequence, false);
  marked.Append(cased, true);
  if (inlineCodes != 0 && literalNext == 0) ExpandInlineCodes(marked, bg, callSequence);
  std::string plain = marked.Plain();

  trackedRow = std::clamp(trackedRow, 1, kLastRow);
  trackedCol = std::clamp(trackedCol, 1, kLastCol);
  if (centre == 1 && plain.size() <= static_cast<size_t>(kLastCol)) {
    int spare = kLastCol - static_cast<int>(plain.size());
    trackedCol = spare >= 2 ? spare / 2 : 1;
  }
  door.cursorRow = static_cast<int16_t>(trackedRow);
  door.cursorCol = static_cast<int16_t>(trackedCol);

  std::string out;
  if (door.ansiDetected == kTrue) {
    out = std::string(1, kEsc) + "[" + Decimal(trackedRow) + ";" + Decimal(trackedCol) + "f";
    out += door.useColor == kTrue ? marked.bytes : plain;
    out += kReset;
  } else {
    out = plain;
  }

  if (LocalDisplayOn()) {
    ScreenMoveCursor(trackedRow, trackedCol);
    ConsoleWrite(out);
  }
  if (RemoteCaller()) {
    if (beep != 0) out += '\a';
    SerialPort::SendString(out);
  }

  door.cursorCol = static_cast<int16_t>(
      std::min<size_t>(static_cast<size_t>(trackedCol) + plain.size(), kLastCol));
  if (newLine != 0) NewLines(1);
  ScreenSetColor(15, 0);
  literalNext = 0;
}

void NewLines(int count) {
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (RemoteCaller()) SerialPort::SendString("\r\n");
    if (LocalDisplayOn()) ScreenNewLine();
    ++door.cursorRow;
    if (door.cursorRow > kLastRow) {
      door.cursorRow = kLastRow;
      // At the bottom row the caller gets one more line end, unless the last input was a lone
      // Enter.
      if (RemoteCaller() && inputText != "\r") SerialPort::SendString("\r\n");
    }
  }
  door.cursorCol = 1;
}

void ClearScreen(int bg) {
  door.cursorRow = 1;
  door.cursorCol = 1;
  if (bg >= 32) {
    bg = 0;
  } else if (bg >= 24) {
    bg -= 24;
  } else if (bg >= 16) {
    bg -= 16;
  } else if (bg >= 8) {
    bg -= 8;
  }
  std::string clear = AnsiColor(15, bg) + "\x1b[2J";

  if (RemoteCaller()) SerialPort::SendString(door.ansiDetected == kTrue ? clear : "\f");
  if (LocalDisplayOn()) {
    ScreenMoveCursor(1, 1);
    if (door.ansiDetected == kTrue) {
      ConsoleWrite(clear);
    } else {
      ScreenSetColor(15, bg);
      ScreenClearTextArea();
    }
    RefreshStatus();
  }
}

void ClearToEol(int row, int col, int bg) {
  if (row < 1 || row > kLastRow || col < 1 || col > kLastCol) return;
  std::string erase = AnsiColor(15, bg) + "\x1b[0K";

  if (LocalDisplayOn()) {
    ScreenMoveCursor(row, col);
    ConsoleWrite(erase);
  }
  if (RemoteCaller()) {
    PrintAt("", 0, 0, 0, 0, row, col, 0, 0, 0, 0);
    // A terminal without ANSI would show the sequence as text.
    if (door.ansiDetected == kTrue) SerialPort::SendString(erase);
  }
  PrintAt("", 0, 0, 0, 0, door.cursorRow, door.cursorCol, 0, 0, 0, 0);
  ScreenMoveCursor(door.cursorRow, door.cursorCol);
}
