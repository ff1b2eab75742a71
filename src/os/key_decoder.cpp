#include "os/key_decoder.h"

#include <curses.h>

#include <array>
#include <cstdint>

#include "core/cp437.h"

namespace {

// PC scan codes of the letters a-z.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};

std::string Extended(int scan) {
  return std::string(1, '\0') + char(scan);
}

int FunctionKeyScan(int code) {
  for (int n = 1; n <= 10; ++n) {
    if (code == KEY_F(n)) return 58 + n;
  }
  switch (code) {
    case KEY_UP:
      return 72;
    case KEY_DOWN:
      return 80;
    case KEY_LEFT:
      return 75;
    case KEY_RIGHT:
      return 77;
    case KEY_HOME:
    case KEY_A1:
      return 71;
    case KEY_END:
    case KEY_C1:
      return 79;
    case KEY_PPAGE:
    case KEY_A3:
      return 73;
    case KEY_NPAGE:
    case KEY_C3:
      return 81;
    case KEY_B2:
      return 76;
    case KEY_IC:
      return 82;
    case KEY_DC:
      return 83;
    case KEY_BTAB:
      return 15;
    default:
      return 0;
  }
}

}  // namespace

std::string DoorKeyFor(int code, bool functionKey, bool afterEscape) {
  if (functionKey) {
    if (code == KEY_ENTER) return "\r";
    if (code == KEY_BACKSPACE) return "\b";
    int scan = FunctionKeyScan(code);
    return scan != 0 ? Extended(scan) : "";
  }
  if (afterEscape) {
    if (code >= 'a' && code <= 'z') return Extended(kLetterScan[code - 'a']);
    if (code >= 'A' && code <= 'Z') return Extended(kLetterScan[code - 'A']);
    return "";
  }
  if (code == '\r' || code == '\n') return "\r";
  if (code == '\b' || code == 127) return "\b";
  uint8_t byte = 0;
  if (code <= 0 || !UnicodeToCp437(static_cast<char32_t>(code), byte)) return "";
  return std::string(1, static_cast<char>(byte));
}

SequenceChar UndecodedSequenceChar(int code) {
  if (code >= 0x20 && code <= 0x3F) return SequenceChar::kGoesOn;
  if (code >= 0x40 && code <= 0x7E) return SequenceChar::kEnds;
  return SequenceChar::kNotPart;
}
