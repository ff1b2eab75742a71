#include "game/game_main.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "bbs/door_context.h"
#include "bbs/door_startup.h"
#include "door/input_engine.h"
#include "door/prompts.h"
#include "door/terminal_detection.h"
#include "game/clock_text.h"
#include "game/game_end.h"
#include "game/game_play.h"
#include "game/player_file.h"
#include "platform/ansi_console.h"
#include "platform/command_interpreter.h"
#include "platform/dos_environment.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "screen/machine_services.h"
#include "screen/output.h"

namespace {

constexpr int16_t kSysopConfigLabel = 10;
constexpr int16_t kVisitLogLabel = 20;
constexpr size_t kPrintZone = 14;
constexpr int kSeparatorLength = 77;

// "/" and "\" alternating, starting and ending with "/".
std::string LogSeparator() {
  std::string line;
  for (int i = 0; i < kSeparatorLength; ++i) line += i % 2 == 0 ? '/' : '\\';
  return line;
}

bool LocalStart() {
  return CommandTail() == "LOCAL";
}

// Blanks up to the next print zone, at least one.
void ToNextZone(std::string& line) {
  line.append(kPrintZone - line.size() % kPrintZone, ' ');
}

// Start of the current month on the door's clock, as a file time.
time_t StartOfMonth() {
  LocalDateTime now = TheMachine().Now();
  std::tm first{};
  first.tm_year = now.year - 1900;
  first.tm_mon = now.month - 1;
  first.tm_mday = 1;
  first.tm_isdst = -1;
  return std::mktime(&first);
}

// A players file last written before this month began; the rule for a players file whose
// month was never recorded.
bool WrittenBeforeThisMonth() {
  struct stat info {};
  return stat(DosPath(kPlayersFileName).c_str(), &info) == 0 && info.st_mtime < StartOfMonth();
}

// Nothing the monthly reset meets may stop the start; the sysop is told on the local screen.
void ShowLocally(const std::string& text) {
  if (door.localDisplay == kTrue && !text.empty()) ConsoleWrite(text + "\r\n");
}

// The month recorded beside the players file, or "" when there is none that reads as MM-YYYY.
std::string RecordedMonth() {
  std::string line;
  try {
    TextFileReader marker(kPlayersMonthFileName);
    if (!marker.TryReadLine(line)) return "";
  } catch (const DosError& error) {
    if (error.number != 53)
      ShowLocally(std::string("Cannot read ") + kPlayersMonthFileName + ", error " +
                  Decimal(error.number));
    return "";
  }
  line = Trim(line);
  bool monthForm = line.size() == 7 && line[2] == '-';
  for (size_t i = 0; monthForm && i < line.size(); ++i)
    if (i != 2 && (line[i] < '0' || line[i] > '9')) monthForm = false;
  return monthForm ? line : "";
}

void RecordMonth(const std::string& month) {
  try {
    TextFileWriter marker(kPlayersMonthFileName, TextFileWriter::Mode::Replace);
    marker.WriteLine(month);
    marker.Close();
  } catch (const DosError& error) {
    ShowLocally(std::string("Cannot write ") + kPlayersMonthFileName + ", error " +
                Decimal(error.number));
  }
}

// The players file runs for one calendar month. The month it belongs to is recorded beside it
// by the first start of the month (which resets it), so a visit begun on the last evening of a
// month and saved after midnight still counts for that month and is cleared at the next start.
// Without a record, a players file last written before this month began is deleted.
void MonthlyReset() {
  std::string month = MonthText();
  std::string recorded = RecordedMonth();
  if (recorded == month) return;
  if (!recorded.empty() || WrittenBeforeThisMonth()) {
    std::string said = CommandDelete("players.dat");
    ShowLocally(said);
    // Still there: the next start tries again.
    if (!said.empty()) return;
  }
  RecordMonth(month);
}

void ReadSysopConfig() {
  errorLabel = kSysopConfigLabel;
  TextFileReader config("SYSOP.CFG");
  for (int line = 1; line <= 5; ++line) config.ReadLine();
}

void LogVisit() {
  errorLabel = kVisitLogLabel;
  std::string visit = door.fullName;
  ToNextZone(visit);
  visit += DateText();
  ToNextZone(visit);
  visit += TimeText();
  TextFileWriter log("QUIZMO.LOG", TextFileWriter::Mode::Append);
  log.WriteLine(LogSeparator());
  log.WriteLine(visit);
  log.WriteLine(LogSeparator());
  log.Close();
}

void TitleScreen() {
  ClearScreen(0);
  PrintAt("Preparing Potions Please Wait", 13, 0, 0, 1, 12, 0, 1, 1, 0, 0);
  Delay(4);
  ClearScreen(0);
  ShowFile("QT01.DAT", 0);
  if (LocalStart()) {
    PrintAt("*DEMO*", 15, 2, 1, 0, 16, 8, 1, 0, 0, 0);
    PrintAt("*DEMO*", 15, 2, 1, 0, 17, 8, 1, 0, 0, 0);
  } else {
    PrintAt(door.bbsName, 4, 2, 0, 0, 16, 3, 1, 0, 0, 0);
    PrintAt(door.sysopName, 4, 2, 0, 0, 17, 3, 1, 0, 0, 0);
  }
  PressEnter();
}

// The menu choice exactly as typed, upper-cased: "1", "H" or "E".
std::string AskMenuChoice() {
  for (;;) {
    GetInput(0, 120, 11, 0, 1, "", 13, 0, 22, 43, 1);
    std::string choice = Upper(inputText);
    if (choice == "1" || choice == "H" || choice == "E") return choice;
  }
}

void MainMenu() {
  for (;;) {
    ClearScreen(0);
    ShowFile("0009.DAT", 0);
    PrintAt("Welcome To Kelvar Trivia", 10, 5, 0, 0, 4, 12, 1, 0, 0, 0);
    PrintAt(door.doorVersion, 5, 2, 0, 0, 4, 59, 1, 0, 0, 0);
    PrintAt("1 = Kelvar Trivia", 10, 5, 0, 0, 7, 13, 1, 0, 0, 0);
    PrintAt("H = HELP", 10, 5, 0, 0, 11, 13, 1, 0, 0, 0);
    std::string choice = AskMenuChoice();
    if (choice == "E") EndGame();
    if (choice == "1") {
      PlayGame();
      continue;
    }
    ClearScreen(0);
    ShowFile("HELP.DAT", 0);
    PressEnter();
    ClearScreen(0);
  }
}

}  // namespace

void RunKelvarTrivia() {
  door.doorTitle = "KELVAR TRIVIA ";
  door.doorVersion = "Version 1.0";
  door.doorShortName = "QUIZMO1";
  DoorStartup();
  DetectAnsi();
  door.useColor = kTrue;
  MonthlyReset();
  ReadSysopConfig();
  if (!LocalStart()) {
    LogVisit();
    ClearScreen(0);
  }
  TitleScreen();
  MainMenu();
}
