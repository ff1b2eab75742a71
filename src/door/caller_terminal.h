// The caller's terminal as the session sees it: where its cursor is, the local screen that mirrors
// it and the console that writes into that screen, the bytes sent to the caller that the local
// screen has not shown yet, the caller port that carries every byte to and from the caller, and
// the half-read key sequences of the caller's keyboard, and its flags: ANSI, colour, local display,
// local call. The session holds one; output and input
// work on it.
#pragma once

#include <cstdint>
#include <string>

#include "core/ansi_console.h"
#include "core/escape_sequences.h"
#include "core/text_screen.h"
#include "door/caller_port.h"
#include "door/machine.h"
#include "dropfile/door_context.h"

struct CallerTerminal {
  explicit CallerTerminal(Machine& machine) : port(machine) {}

  // The flags as the caller record has them once start-up has read it, and back into the record
  // for the drop-file writers at exit.
  void TakeFlags(const DoorContext& record) {
    ansiDetected = record.ansiDetected;
    useColor = record.useColor;
    localDisplay = record.localDisplay;
    isLocal = record.isLocal;
  }
  void PutFlags(DoorContext& record) const {
    record.ansiDetected = ansiDetected;
    record.useColor = useColor;
    record.localDisplay = localDisplay;
    record.isLocal = isLocal;
  }

  bool ansiDetected = false;  // the caller's terminal answered the ANSI probe
  bool useColor = false;      // output carries colour sequences
  bool localDisplay = false;  // the local screen shows the visit
  bool isLocal = false;       // a local call: nothing goes to a caller line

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
