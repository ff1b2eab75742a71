// The caller's terminal as the session sees it: where its cursor is, the local screen that mirrors
// it and the console that writes into that screen, the bytes sent to the caller that the local
// screen has not shown yet, the caller port that carries every byte to and from the caller, and
// the half-read key sequences of the caller's keyboard, and its flags: ANSI, colour, local display,
// local call, UTF-8. The session holds one; output and input work on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_console.h"
#include "core/colors.h"
#include "core/escape_sequences.h"
#include "core/text_screen.h"
#include "door/caller_port.h"
#include "door/machine.h"
#include "dropfile/door_context.h"

class ByteFileReader;

enum class TextCase { kAsIs, kUpper, kLower };

// A copy of the local screen, 2000 cells: low byte the character, high byte the attribute.
using ScreenBuffer = std::array<uint16_t, 2000>;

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

  // Screen files (prompts.cpp). The file's bytes up to its first Ctrl-Z, a block at a time, each
  // block one write to the caller, without their escape sequences when the terminal shows no
  // ANSI; the local screen follows a stretch behind and has all of it on return.
  void SendScreenFile(ByteFileReader& file);
  // A screen file's lines sent whole, for a screen that moves the cursor; the tracked row becomes
  // the number of lines.
  void SendLinesWhole(const std::vector<std::string>& lines);
  // One line of a paged screen file and its line end.
  void SendPagedLine(const std::string& line);

  // The local screen (machine_services.cpp).
  // Draws text in 8 x 8 block letters of fill's first character (full block when fill is empty).
  void BigText(std::string_view text, std::string_view fill, int row, int col, uint8_t attr);
  // Steps the local cursor back one cell, blanks it and reports its position.
  void LocalBackspace(int16_t& row, int16_t& col);
  void ScreenSave(ScreenBuffer& buffer) const;
  // Repaints a saved screen (rows 1-23) on both sides, onto a screen just cleared
  // (sysop_keys.cpp).
  void RepaintSaved(const ScreenBuffer& buffer);

  // Pauses (machine_services.cpp), with the local screen drawn first and a carrier lost meanwhile
  // noticed at the end. Delay pauses units x 18 PC timer ticks (about 0.989 s a unit).
  void Delay(int units);
  // Delay(units), ended as soon as the caller's terminal has answered the probe with a complete
  // cursor position report, which stays in the port's buffer to be read.
  void DelayForCursorReport(int units);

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
  // The terminal shows UTF-8: the charset filter on the line converts CP437 both ways. No drop
  // file carries it: the probe, or "/UTF8", sets it.
  bool showsUtf8 = false;

  // The tracked cursor (rows 1-23, columns 1-80), where the next output goes on both screens.
  int16_t cursorRow = 0;
  int16_t cursorCol = 0;
  TextScreen screen;  // the local screen
  AnsiConsole console;
  // The bytes of a screen file already sent to the caller and not yet on the local screen: the
  // console takes them a stretch behind the caller, looking at what follows to pass over what it
  // scrolls away. Shown before anything else touches the local screen (ShowSent).
  std::string unshown;
  CallerPort port;
  // The caller's cursor and function keys, dropped whole by GetInput; kept across calls, since a
  // key's bytes may reach the door in two reads.
  KeySequenceFilter keySequences;

 private:
  Machine& machine_;  // the local bell, the local screen drawn, the pauses
};
