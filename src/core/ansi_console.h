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
  int Write(TextScreen& screen, std::string_view bytes);
  // Forgets any half-received escape sequence and the saved cursor.
  void Reset() { *this = AnsiConsole{}; }

 private:
  // the parser state of today's ansi_console.cpp, as members
};
