// The caller's terminal as the session sees it: where its cursor is, the local screen that mirrors
// it and the console that writes into that screen, the bytes sent to the caller that the local
// screen has not shown yet, the caller port that carries every byte to and from the caller, and
// the half-read key sequences of the caller's keyboard, and its flags: ANSI, colour, local display,
// local call. The session holds one; output and input
// work on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ansi_console.h"
#include "core/colors.h"
#include "core/escape_sequences.h"
#include "core/text_screen.h"
#include "door/caller_port.h"
#include "door/machine.h"
#include "dropfile/door_context.h"

enum class TextCase { kAsIs, kUpper, kLower };

// How PrintAt shows its text.
struct PrintOptions {
  int fg = kWhite;  // 0-15; any other value is shown as 15
  int bg = kBlack;  // 0-7; any other value is shown as 0
  bool blink = false;
  bool beep = false;  // BEL after the text, to the caller only
  int row = 0;        // 0 keeps the tracked row (clamped to 1-23)
  int col = 0;        // 0 keeps the tracked column (clamped to 1-80)
  bool newLine = false;
  bool centre = false;  // centres the visible text on 80 columns
  TextCase textCase = TextCase::kAsIs;
  bool inlineCodes = false;  // the inline colour codes take effect
};

struct CallerTerminal {
  explicit CallerTerminal(Machine& machine) : port(machine), machine_(machine) {}

  // Output (output.cpp): to the caller unless the call is local, and onto the local screen when
  // the local display is on.
  void PrintAt(std::string_view text, const PrintOptions& options);
  void NewLines(int count);
  // Clears the text area on both sides and homes the cursor (the session's ClearScreen also
  // redraws the status rows).
  void ClearScreen(int bg);
  void ClearToEol(int row, int col, int bg);
  // The 10-byte colour sequence for fg on bg (ESC [1;37;40m when colour is off).
  std::string AnsiColor(int fg, int bg) const;
  // The console device "CONS:": the bytes land on the local screen; BEL rings the local bell.
  void ConsoleWrite(std::string_view bytes);
  // Writes unshown through the console but for its last keep bytes, which it only looks at.
  void ShowSent(size_t keep = 0);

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

 private:
  Machine& machine_;  // the local bell
};
