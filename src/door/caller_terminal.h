// The caller's terminal as the session sees it: where its cursor is, the local screen that mirrors
// it and the console that writes into that screen, the bytes sent to the caller that the local
// screen has not shown yet, the caller port that carries every byte to and from the caller, and
// the half-read key sequences of the caller's keyboard. The session holds one; output and input
// work on it.
#pragma once

#include <cstdint>
#include <string>

#include "core/ansi_console.h"
#include "core/escape_sequences.h"
#include "core/text_screen.h"
#include "door/caller_port.h"
#include "door/machine.h"

struct CallerTerminal {
  explicit CallerTerminal(Machine& machine) : port(machine) {}

  // The tracked cursor (rows 1-23, columns 1-80), where the next output goes on both screens.
  int16_t cursorRow = 0;
  int16_t cursorCol = 0;
  TextScreen screen;  // the local screen
  AnsiConsole console;
  // The bytes of a screen file already sent to the caller and not yet on the local screen: the
  // console takes them a stretch behind the caller, looking at what follows to pass over what it
  // scrolls away. Shown before anything else touches the local screen (Door::ShowSent).
  std::string unshown;
  CallerPort port;
  // The caller's cursor and function keys, dropped whole by GetInput; kept across calls, since a
  // key's bytes may reach the door in two reads.
  KeySequenceFilter keySequences;
};
