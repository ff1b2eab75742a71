// The console device "CONS:": bytes written to it are interpreted as the DOS ANSI driver does
// (cursor positioning, save/restore, erase, SGR colours, wrap at column 80, scrolling inside the
// text area, TAB, CR, LF, BS, BEL) and land on a text screen. A sequence may be split across
// writes: the console keeps its parser state between them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text_screen.h"

class AnsiConsole {
 public:
  // Interprets the bytes into the screen. Returns how many BEL bytes were met, for the owner to
  // ring the local bell (the console itself has no bell).
  int Write(TextScreen& screen, std::string_view bytes) {
    return Write(screen, bytes, bytes.size());
  }
  // Interprets the first count bytes; the rest are the bytes the owner writes next, looked at only
  // to pass over what they scroll away (a long screen file costs little more than its last page).
  int Write(TextScreen& screen, std::string_view bytes, size_t count);
  // Forgets any half-received escape sequence and the saved cursor.
  void Reset() { *this = AnsiConsole{}; }

 private:
  static constexpr int kMaxParams = 16;
  enum class State { Ground, Escape, Csi };

  // A control byte outside a sequence; true for BEL.
  bool Ground(TextScreen& screen, uint8_t b);
  // A byte inside "ESC [": a parameter digit, a separator, a marker or the final byte.
  bool CsiByte(TextScreen& screen, uint8_t b);
  void StartSequence();
  void Dispatch(TextScreen& screen, uint8_t final);
  void SelectGraphicRendition(TextScreen& screen);
  int Param(int index, int fallback) const;
  // With the cursor on the text area's last row, where every line feed scrolls: the length (at
  // most limit) of the front of bytes whose writing is all scrolled away by what follows it in
  // bytes, 0 when none. That front is passed over keeping only its colour changes; `scanned` is
  // where the look stopped, so that no byte is looked at twice.
  size_t PassScrolledOff(TextScreen& screen, std::string_view bytes, size_t limit, size_t& scanned);

  State state_ = State::Ground;
  std::array<int, kMaxParams> params_{};
  int count_ = 0;               // parameters started so far
  bool privateMarker_ = false;  // "?", "=", ">" or "<" after "[" (mode settings it ignores)
  int savedRow_ = 1;
  int savedCol_ = 1;
  // Reverse video stays in force until SGR 0; it is forgotten when the colour was changed by
  // other means since the last SGR.
  bool reverse_ = false;
  uint8_t attrAfterSgr_ = 7;
};
