#include "door/prompts.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "bbs/door_context.h"
#include "door/input_engine.h"
#include "game/game_state.h"
#include "platform/ansi_console.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "screen/machine_services.h"
#include "screen/output.h"
#include "serial/serial_port.h"

namespace {

constexpr int16_t kScreenFileLabel = 70;
constexpr int16_t kTopTenDisplayLabel = 80;
constexpr int kPromptRow = 23;
constexpr size_t kPieceLength = 256;   // local console writes
constexpr size_t kBlockLength = 4096;  // file reads and caller writes
constexpr int kPageLines = 21;
constexpr char kCtrlZ = 26;

bool AnsiCaller() {
  return door.ansiDetected == kTrue;
}
bool LocalDisplayOn() {
  return door.localDisplay == kTrue;
}
bool RemoteCaller() {
  return door.isLocal == 0;
}

void FileNotFound() {
  NewLines(1);
  PrintAt("File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
  Delay(2);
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

std::vector<std::string> ReadAllLines(const std::string& name) {
  TextFileReader reader(name);
  std::vector<std::string> lines;
  std::string line;
  while (reader.TryReadLine(line)) lines.push_back(line);
  return lines;
}

void SendWhole(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line;
  if (LocalDisplayOn()) ConsoleWrite(joined + "\r\n");
  if (RemoteCaller()) SerialPort::SendString(joined + std::string(1, '\0'));
  door.cursorRow = static_cast<int16_t>(lines.size());
}

void SendPaged(const std::vector<std::string>& lines) {
  int counter = 1;
  for (const std::string& line : lines) {
    if (LocalDisplayOn()) {
      ScreenSetColor(15, 0);
      ConsoleWrite(line + "\r\n");
    }
    if (RemoteCaller()) SerialPort::SendString(line + std::string(1, '\0') + "\r\n");
    ++door.cursorRow;
    door.cursorCol = 1;
    if (++counter == kPageLines + 1) {
      PressEnterOrExit();
      if (Upper(inputText) == "E") return;
      counter = 1;
      ClearScreen(0);
    }
  }
}

void DeleteFile(const std::string& dosName) {
  std::string path = DosPath(dosName);
  if (unlink(path.c_str()) < 0 && errno != ENOENT)
    ThrowDosError(DosErrorNumberFor(errno), "deleting " + path);
}

}  // namespace

void PressEnter() {
  if (door.cursorRow == kPromptRow) NewLines(1);
  int16_t row = door.cursorRow;
  int16_t col = door.cursorCol;
  if (AnsiCaller()) {
    ClearToEol(kPromptRow, 1, 0);
    PrintAt(" Press (%}ENTER}) to Continue ", 12, 0, 0, 0, kPromptRow, 1, 0, 1, 0, 1);
  } else {
    if (door.cursorRow < kPromptRow) NewLines(1);
    PrintAt(std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  suppressNewline = 1;
  GetInput(80, 0, 0, 0, 0, "", 11, 0, 0, 0, 0);
  if (AnsiCaller()) {
    ClearToEol(kPromptRow, 1, 0);
    door.cursorRow = row;
    door.cursorCol = col;
  }
}

void PressEnterOrExit() {
  if (door.cursorRow == kPromptRow)
    NewLines(1);
  else
    ClearToEol(kPromptRow, 1, 0);
  int16_t row = door.cursorRow;
  int16_t col = door.cursorCol;
  if (AnsiCaller()) {
    PrintAt(" Press (%}ENTER}) to Continue or (%}E}) to Exit ", 12, 0, 0, 0, kPromptRow, 1, 0, 1, 0,
            1);
  } else {
    if (door.cursorRow < kPromptRow) NewLines(1);
    PrintAt(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 15, 0, 0, 0, 0, 0, 1,
            0, 0, 0);
  }
  suppressNewline = 1;
  GetInput(1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0);
  if (AnsiCaller()) {
    ClearToEol(kPromptRow, 1, 0);
    door.cursorRow = row;
    door.cursorCol = col;
  }
}

// Sends the file's bytes up to the first Ctrl-Z (the end-of-file mark, often followed by a SAUCE
// record). The file is read a block at a time; each block goes to the caller in one write (the
// caller's line is what a long screen waits on) and to the local screen in 256-byte pieces.
void ShowFile(std::string_view fileName, int afterMode) {
  std::string name = Trim(fileName);
  if (!FileExists(name)) {
    FileNotFound();
    return;
  }
  errorLabel = kScreenFileLabel;
  ByteFileReader file(name);
  ScreenSetTextArea(1, 25);
  for (bool last = false; !last;) {
    std::string block = file.Read(kBlockLength);
    size_t end = block.find(kCtrlZ);
    last = block.size() < kBlockLength || end != std::string::npos;
    if (end != std::string::npos) block.resize(end);
    if (RemoteCaller()) SerialPort::SendString(block);
    if (LocalDisplayOn()) {
      for (size_t pos = 0; pos < block.size(); pos += kPieceLength)
        ConsoleWrite(std::string_view(block).substr(pos, kPieceLength));
    }
  }
  ScreenSetTextArea(1, 23);
  if (afterMode == 1) PressEnter();
}

void ShowPagedFile(std::string_view fileName) {
  std::string name = Trim(fileName);
  if (!FileExists(name)) {
    FileNotFound();
    return;
  }
  PrintAt("", 15, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  errorLabel = kScreenFileLabel;
  std::vector<std::string> lines = ReadAllLines(name);
  if (std::any_of(lines.begin(), lines.end(), MovesCursor))
    SendWhole(lines);
  else
    SendPaged(lines);
}

void ShowTopTen(std::string_view ask) {
  ClearScreen(0);
  if (Upper(ask) == "Y") {
    PrintAt("                Would you like to see the Top Ten List? [Y/n] > ", 14, 0, 0, 0, 11, 1,
            0, 0, 0, 0);
    GetInput(1, 0, 10, 0, 1, "", 11, 0, 0, 0, 1);
    if (Upper(inputText) == "N") return;
  }
  errorLabel = kTopTenDisplayLabel;
  std::string dataFile = Trim(door.doorShortName) + ".BUL";
  if (FileExists(dataFile)) {
    if (DosFileLength(dataFile) < 10) {
      DeleteFile(dataFile);
      NewLines(2);
      PrintAt("Sorry, couldn't find the Top Ten List!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
      PressEnter();
      return;
    }
    topTenBulletin = TextFileReader(dataFile).ReadLine();
  }
  ClearScreen(0);
  static constexpr std::array<int, 14> kLineColours = {15, 10, 14, 12, 11, 11, 11,
                                                       11, 11, 11, 11, 11, 11, 14};
  TextFileReader bulletin(topTenBulletin);
  for (int colour : kLineColours) PrintAt(bulletin.ReadLine(), colour, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  PressEnter();
}
