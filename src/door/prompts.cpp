#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/escape_sequences.h"
#include "core/text_helpers.h"
#include "door/door.h"

namespace {

constexpr int16_t kScreenFileLabel = 70;
constexpr int16_t kTopTenDisplayLabel = 80;
constexpr int kPromptRow = 23;
constexpr size_t kBlockLength = 4096;     // file reads and caller writes
constexpr size_t kStretchLength = 32768;  // local console writes
constexpr size_t kLookAhead = 8192;       // what the console looks at beyond its stretch
constexpr int kPageLines = 21;
constexpr char kCtrlZ = 26;

void FileNotFound(Door& door) {
  door.NewLines(1);
  door.PrintAt("File not found!", {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
  door.Delay(2);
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
std::vector<std::string> ForTheCaller(const Door& door, std::vector<std::string> lines) {
  if (door.ctx.ansiDetected) return lines;
  EscapeStripper stripper;
  for (std::string& line : lines) line = stripper.Strip(line);
  return lines;
}

void SendWhole(Door& door, const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line;
  if (door.ctx.localDisplay) door.ConsoleWrite(joined + "\r\n");
  if (!door.ctx.isLocal) door.port.SendString(joined + std::string(1, '\0'));
  door.ctx.cursorRow = static_cast<int16_t>(lines.size());
}

// A full page waits for a key and clears for the next one; after the last line nothing does,
// so that a file filling its last page exactly leaves the caller's own prompt to follow.
void SendPaged(Door& door, const std::vector<std::string>& lines) {
  int counter = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (door.ctx.localDisplay) {
      door.screen.SetColor(15, 0);
      door.ConsoleWrite(line + "\r\n");
    }
    if (!door.ctx.isLocal) door.port.SendString(line + std::string(1, '\0') + "\r\n");
    ++door.ctx.cursorRow;
    door.ctx.cursorCol = 1;
    if (++counter == kPageLines + 1 && i + 1 < lines.size()) {
      door.PressEnterOrExit();
      if (Upper(door.inputText) == "E") return;
      counter = 1;
      door.ClearScreen(0);
    }
  }
}

}  // namespace

void Door::PressEnter() {
  if (ctx.cursorRow == kPromptRow) NewLines(1);
  int16_t row = ctx.cursorRow;
  int16_t col = ctx.cursorCol;
  if (ctx.ansiDetected) {
    ClearToEol(kPromptRow, 1, 0);
    PrintAt(" Press (%}ENTER}) to Continue ",
            {.fg = kLightRed, .row = kPromptRow, .col = 1, .centre = true, .inlineCodes = true});
  } else {
    if (ctx.cursorRow < kPromptRow) NewLines(1);
    PrintAt(std::string(27, ' ') + " Press (ENTER) to Continue ", {.fg = kWhite});
  }
  suppressNewline = true;
  GetInput({.maxLength = 80, .echoFg = kBlack, .promptFg = kLightCyan});
  if (ctx.ansiDetected) {
    ClearToEol(kPromptRow, 1, 0);
    ctx.cursorRow = row;
    ctx.cursorCol = col;
  }
}

void Door::PressEnterOrExit() {
  if (ctx.cursorRow == kPromptRow)
    NewLines(1);
  else
    ClearToEol(kPromptRow, 1, 0);
  int16_t row = ctx.cursorRow;
  int16_t col = ctx.cursorCol;
  if (ctx.ansiDetected) {
    PrintAt(" Press (%}ENTER}) to Continue or (%}E}) to Exit ",
            {.fg = kLightRed, .row = kPromptRow, .col = 1, .centre = true, .inlineCodes = true});
  } else {
    if (ctx.cursorRow < kPromptRow) NewLines(1);
    PrintAt(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
            {.fg = kWhite, .newLine = true});
  }
  suppressNewline = true;
  GetInput({.maxLength = 1, .echoFg = kLightGreen, .autoEnter = true, .promptFg = kLightCyan});
  if (ctx.ansiDetected) {
    ClearToEol(kPromptRow, 1, 0);
    ctx.cursorRow = row;
    ctx.cursorCol = col;
  }
}

// Sends the file's bytes up to the first Ctrl-Z (the end-of-file mark, often followed by a SAUCE
// record), without their escape sequences when the caller's terminal shows no ANSI. The file is
// read a block at a time; each block goes to the caller in one write (the caller's line is what a
// long screen waits on). The local screen follows a stretch behind, so that the console sees
// what comes next and passes over what it scrolls away.
void Door::ShowFile(std::string_view fileName, bool pressEnter) {
  std::string name = Trim(fileName);
  if (!FileExists(name)) {
    FileNotFound(*this);
    return;
  }
  errorLabel = kScreenFileLabel;
  ByteFileReader file(files.Path(name));
  // The stretch is held at the length it reaches, and only while the file is shown.
  if (ctx.localDisplay)
    unshown.reserve(std::min(file.Length(), kStretchLength + kLookAhead + kBlockLength));
  screen.SetTextArea(1, 25);
  EscapeStripper stripper;
  for (bool last = false; !last;) {
    std::string block = file.Read(kBlockLength);
    size_t end = block.find(kCtrlZ);
    last = block.size() < kBlockLength || end != std::string::npos;
    if (end != std::string::npos) block.resize(end);
    if (!ctx.ansiDetected) block = stripper.Strip(block);
    if (!ctx.isLocal) port.SendString(block);
    if (ctx.localDisplay) {
      unshown += block;
      if (unshown.size() >= kStretchLength + kLookAhead) ShowSent(kLookAhead);
    }
  }
  ShowSent();
  unshown.shrink_to_fit();
  screen.SetTextArea(1, 23);
  if (pressEnter) PressEnter();
}

void Door::ShowPagedFile(std::string_view fileName) {
  std::string name = Trim(fileName);
  if (!FileExists(name)) {
    FileNotFound(*this);
    return;
  }
  PrintAt("", {.fg = kWhite, .row = 1, .col = 1});
  errorLabel = kScreenFileLabel;
  std::vector<std::string> lines = ReadAllLines(files.Path(name));
  if (std::any_of(lines.begin(), lines.end(), MovesCursor))
    SendWhole(*this, ForTheCaller(*this, std::move(lines)));
  else
    SendPaged(*this, ForTheCaller(*this, std::move(lines)));
}

void Door::ShowTopTen(bool askFirst) {
  ClearScreen(0);
  if (askFirst) {
    PrintAt("                Would you like to see the Top Ten List? [Y/n] > ",
            {.fg = kYellow, .row = 11, .col = 1});
    GetInput({.maxLength = 1,
              .echoFg = kLightGreen,
              .autoEnter = true,
              .promptFg = kLightCyan,
              .echo = true});
    if (Upper(inputText) == "N") return;
  }
  errorLabel = kTopTenDisplayLabel;
  std::string dataFile = Trim(ctx.doorShortName) + ".BUL";
  std::string bulletinName;
  if (FileExists(dataFile)) {
    if (FileLength(files.Path(dataFile)) < 10) {
      DeleteFile(files.Path(dataFile));
      NewLines(2);
      PrintAt("Sorry, couldn't find the Top Ten List!",
              {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
      PressEnter();
      return;
    }
    bulletinName = TextFileReader(files.Path(dataFile)).ReadLine();
  }
  ClearScreen(0);
  static constexpr std::array<int, 14> kLineColours = {15, 10, 14, 12, 11, 11, 11,
                                                       11, 11, 11, 11, 11, 11, 14};
  TextFileReader bulletin(files.Path(bulletinName));
  for (int colour : kLineColours) PrintAt(bulletin.ReadLine(), {.fg = colour, .newLine = true});
  PressEnter();
}
