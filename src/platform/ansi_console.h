// The console device "CONS:": bytes written to it are interpreted as the DOS ANSI driver does
// (cursor positioning, save/restore, erase, SGR colours, wrap at column 80, scrolling inside the
// text area, TAB, CR, LF, BS, BEL) and land on the local screen. A sequence may be split across
// writes.
#pragma once

#include <string_view>

void ConsoleWrite(std::string_view bytes);
// Forgets any half-received escape sequence.
void ConsoleReset();
