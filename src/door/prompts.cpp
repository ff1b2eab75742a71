#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/escape_sequences.h"
#include "core/text_helpers.h"
#include "door/caller_terminal.h"
#include "door/door.h"

namespace {

constexpr int kPromptRow = 23;
constexpr size_t kBlockLength = 4096;     // file reads and caller writes
constexpr size_t kStretchLength = 32768;  // local console writes
constexpr size_t kLookAhead = 8192;       // what the console looks at beyond its stretch
constexpr int kPageLines = 21;
constexpr char kCtrlZ = 26;

void FileNotFound(CallerTerminal& terminal) {
  terminal.NewLines(1);
  terminal.PrintAt("File not found!",
                   {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
  terminal.Delay(2);
}

// A line that moves the cursor (up, down, forward, back, or saves it) marks an ANSI screen that
// must be sent whole.
bool MovesCursor(const std::string& line) {
  std::string upper = Upper(line);
  static constexpr std::array<std::string_view, 5> kMoves = {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D",
                                                             "\x1b[S"};
  return std::any_of(kMoves.begin(), kMoves.end(),
                     [&](std::string_view move) { return upper.find(move) != std::string::npos; });
}

std::vector<std::string> ReadAllLines(const std::string& path) {
  TextFileReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (reader.TryReadLine(line)) lines.push_back(line);
  return lines;
}

// A caller whose terminal shows no ANSI gets a screen's text without its escape sequences.
std::vector<std::string> ForTheCaller(const CallerTerminal& terminal,
                                      std::vector<std::string> lines) {
  if (terminal.ansiDetected) return lines;
  EscapeStripper stripper;
  for (std::string& line : lines) line = stripper.Strip(line);
  return lines;
}

// A full page waits for a key and clears for the next one; after the last line nothing does,
// so that a file filling its last page exactly leaves the caller's own prompt to follow.
void SendPaged(Door& door, const std::vector<std::string>& lines) {
  int counter = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    door.terminal.SendPagedLine(lines[i]);
    if (++counter == kPageLines + 1 && i + 1 < lines.size()) {
      if (Upper(door.PressEnterOrExit().text) == "E") return;
      counter = 1;
      door.ClearScreen(0);
    }
  }
}

}  // namespace

// A screen file's text goes to the caller with a NUL after it (after each line when paged): a
// fill character a terminal shows nothing for, that gives a slow terminal a character's time
// before what follows, and keeps the caller's bytes what they have always been.
void CallerTerminal::SendLinesWhole(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line;
  if (localDisplay) ConsoleWrite(joined + "\r\n");
  if (!isLocal) port.SendString(joined + std::string(1, '\0'));
  cursorRow = static_cast<int16_t>(lines.size());
}

void CallerTerminal::SendPagedLine(const std::string& line) {
  if (localDisplay) {
    screen.SetColor(15, 0);
    ConsoleWrite(line + "\r\n");
  }
  if (!isLocal) port.SendString(line + std::string(1, '\0') + "\r\n");
  ++cursorRow;
  cursorCol = 1;
}

// The file is read a block at a time; each block goes to the caller in one write (the caller's
// line is what a long screen waits on). The local screen follows a stretch behind, so that the
// console sees what comes next and passes over what it scrolls away.
void CallerTerminal::SendScreenFile(ByteFileReader& file) {
  // The stretch is held at the length it reaches, and only while the file is shown.
  if (localDisplay)
    unshown.reserve(std::min(file.Length(), kStretchLength + kLookAhead + kBlockLength));
  screen.SetTextArea(1, 25);
  EscapeStripper stripper;
  for (bool last = false; !last;) {
    std::string block = file.Read(kBlockLength);
    size_t end = block.find(kCtrlZ);
    last = block.size() < kBlockLength || end != std::string::npos;
    if (end != std::string::npos) block.resize(end);
    if (!ansiDetected) block = stripper.Strip(block);
    if (!isLocal) port.SendString(block);
    if (localDisplay) {
      unshown += block;
      if (unshown.size() >= kStretchLength + kLookAhead) ShowSent(kLookAhead);
    }
  }
  ShowSent();
  unshown.shrink_to_fit();
  screen.SetTextArea(1, 23);
}

void Door::PressEnter() {
  if (terminal.cursorRow == kPromptRow) terminal.NewLines(1);
  int16_t row = terminal.cursorRow;
  int16_t col = terminal.cursorCol;
  if (terminal.ansiDetected) {
    terminal.ClearToEol(kPromptRow, 1, 0);
    terminal.PrintAt(
        " Press (%}ENTER}) to Continue ",
        {.fg = kLightRed, .row = kPromptRow, .col = 1, .centre = true, .inlineCodes = true});
  } else {
    if (terminal.cursorRow < kPromptRow) terminal.NewLines(1);
    terminal.PrintAt(std::string(27, ' ') + " Press (ENTER) to Continue ", {.fg = kWhite});
  }
  GetInput({.length = EntryLength::UpTo(80),
            .echoFg = kBlack,
            .promptFg = kLightCyan,
            .suppressNewline = true});
  if (terminal.ansiDetected) {
    terminal.ClearToEol(kPromptRow, 1, 0);
    terminal.cursorRow = row;
    terminal.cursorCol = col;
  }
}

InputEntry Door::PressEnterOrExit() {
  if (terminal.cursorRow == kPromptRow)
    terminal.NewLines(1);
  else
    terminal.ClearToEol(kPromptRow, 1, 0);
  int16_t row = terminal.cursorRow;
  int16_t col = terminal.cursorCol;
  if (terminal.ansiDetected) {
    terminal.PrintAt(
        " Press (%}ENTER}) to Continue or (%}E}) to Exit ",
        {.fg = kLightRed, .row = kPromptRow, .col = 1, .centre = true, .inlineCodes = true});
  } else {
    if (terminal.cursorRow < kPromptRow) terminal.NewLines(1);
    terminal.PrintAt(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
                     {.fg = kWhite, .newLine = true});
  }
  InputEntry key = GetInput({.length = EntryLength::EndsAt(1),
                             .echoFg = kLightGreen,
                             .promptFg = kLightCyan,
                             .suppressNewline = true});
  if (terminal.ansiDetected) {
    terminal.ClearToEol(kPromptRow, 1, 0);
    terminal.cursorRow = row;
    terminal.cursorCol = col;
  }
  return key;
}

// Sends the file's bytes up to the first Ctrl-Z (the end-of-file mark, often followed by a SAUCE
// record), without their escape sequences when the caller's terminal shows no ANSI.
void Door::ShowFile(std::string_view fileName, bool pressEnter) {
  std::string name = Trim(fileName);
  if (!FileExists(name)) {
    FileNotFound(terminal);
    return;
  }
  errorTrap.label = DoorLabel::kScreenFile;
  ByteFileReader file(files.Path(name));
  terminal.SendScreenFile(file);
  if (pressEnter) PressEnter();
}

void Door::ShowPagedFile(std::string_view fileName) {
  std::string name = Trim(fileName);
  if (!FileExists(name)) {
    FileNotFound(terminal);
    return;
  }
  terminal.PrintAt("", {.fg = kWhite, .row = 1, .col = 1});
  errorTrap.label = DoorLabel::kScreenFile;
  std::vector<std::string> lines = ReadAllLines(files.Path(name));
  if (std::any_of(lines.begin(), lines.end(), MovesCursor))
    terminal.SendLinesWhole(ForTheCaller(terminal, std::move(lines)));
  else
    SendPaged(*this, ForTheCaller(terminal, std::move(lines)));
}
