// Output primitives: every caller-visible text leaves the door through PrintAt, which builds one
// positioned, coloured ANSI string (or plain text for a non-ANSI caller) and writes it to the
// local screen and to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One-shot flag: the next PrintAt shows its text verbatim (no inline colour codes).
extern int16_t literalNext;

void PrintAt(std::string_view text, int fg, int bg, int blink, int beep, int row, int col,
             int newLine, int centre, int caseMode, int inlineCodes);
void NewLines(int count);
void ClearScreen(int bg);
void ClearToEol(int row, int col, int bg);
// The 10-byte colour sequence for fg on bg (ESC [1;37;40m when colour is off).
std::string AnsiColor(int fg, int bg);
