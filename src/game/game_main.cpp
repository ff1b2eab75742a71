// The program's entry into the game: names the door, starts it up, and runs the game's own
// start-up chores, the title screen and the main menu.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>

#include "core/process_end.h"
#include "core/text_helpers.h"
#include "game/clock_text.h"
#include "game/game_steps.h"
#include "game/player_file.h"
#include "game/trivia.h"
#include "os/command_interpreter.h"
#include "os/dos_files.h"

namespace {

constexpr size_t kPrintZone = 14;
constexpr int kSeparatorLength = 77;

// "/" and "\" alternating, starting and ending with "/".
std::string LogSeparator() {
  std::string line;
  for (int i = 0; i < kSeparatorLength; ++i) line += i % 2 == 0 ? '/' : '\\';
  return line;
}

bool LocalStart(const Door& door) {
  return door.commandTail == "LOCAL";
}

// Blanks up to the next print zone, at least one.
void ToNextZone(std::string& line) {
  line.append(kPrintZone - line.size() % kPrintZone, ' ');
}

// Start of the month of that date, as a file time.
time_t StartOfMonth(const LocalDateTime& now) {
  std::tm first{};
  first.tm_year = now.year - 1900;
  first.tm_mon = now.month - 1;
  first.tm_mday = 1;
  first.tm_isdst = -1;
  return std::mktime(&first);
}

// A players file last written before this month began; the rule for a players file whose
// month was never recorded.
bool WrittenBeforeThisMonth(Door& door) {
  struct stat info {};
  return stat(door.files.Path(kPlayersFileName).c_str(), &info) == 0 &&
         info.st_mtime < StartOfMonth(door.machine.Now());
}

// Nothing the monthly reset meets may stop the start; the sysop is told on the local screen.
void ShowLocally(CallerTerminal& terminal, const std::string& text) {
  if (terminal.localDisplay && !text.empty()) terminal.ConsoleWrite(text + "\r\n");
}

// The month recorded beside the players file, or "" when there is none that reads as MM-YYYY.
std::string RecordedMonth(Door& door) {
  std::string line;
  // A door's first start has no record: looked for first, since a thrown error's first unwinding
  // costs the process memory it keeps for the whole visit.
  std::string path = door.files.Path(kPlayersMonthFileName);
  if (KindOfPath(path) == PathKind::kNothing) return "";
  try {
    TextFileReader marker(path);
    if (!marker.TryReadLine(line)) return "";
  } catch (const DosError& error) {
    if (error.number != kFileNotFound)
      ShowLocally(door.terminal, std::string("Cannot read ") + kPlayersMonthFileName + ", error " +
                                     Decimal(error.number));
    return "";
  }
  line = Trim(line);
  bool monthForm = line.size() == 7 && line[2] == '-';
  for (size_t i = 0; monthForm && i < line.size(); ++i)
    if (i != 2 && (line[i] < '0' || line[i] > '9')) monthForm = false;
  return monthForm ? line : "";
}

void RecordMonth(Door& door, const std::string& month) {
  try {
    TextFileWriter marker(door.files.Path(kPlayersMonthFileName), TextFileWriter::Mode::Replace);
    marker.WriteLine(month);
    marker.Close();
  } catch (const DosError& error) {
    ShowLocally(door.terminal, std::string("Cannot write ") + kPlayersMonthFileName + ", error " +
                                   Decimal(error.number));
    std::string why = error.systemError != 0 ? std::string(": ") + strerror(error.systemError) : "";
    door.ReportToSysop("recording the players file's month in " +
                       door.files.Path(kPlayersMonthFileName) + ": " + error.detail + why +
                       " — let the door's user write it, a plain file of its own in the door "
                       "directory; the visit goes on");
  }
}

// The players file runs for one calendar month. The month it belongs to is recorded beside it
// by the first start of the month (which resets it), so a visit begun on the last evening of a
// month and saved after midnight still counts for that month and is cleared at the next start.
// Without a record, a players file last written before this month began is deleted.
void MonthlyReset(Door& door) {
  std::string month = MonthText(door.machine.Now());
  std::string recorded = RecordedMonth(door);
  if (recorded == month) return;
  if (!recorded.empty() || WrittenBeforeThisMonth(door)) {
    std::string said = CommandDelete(door.files, "players.dat");
    ShowLocally(door.terminal, said);
    // Still there: the next start tries again.
    if (!said.empty()) return;
  }
  RecordMonth(door, month);
}

void ReadSysopConfig(Door& door) {
  door.errorTrap.label = GameLabel::kSysopConfig;
  TextFileReader config(door.files.Path("SYSOP.CFG"));
  for (int line = 1; line <= 5; ++line) config.ReadLine();
}

void LogVisit(Door& door) {
  door.errorTrap.label = GameLabel::kVisitLog;
  LocalDateTime now = door.machine.Now();
  std::string visit = door.ctx.fullName;
  ToNextZone(visit);
  visit += DateText(now);
  ToNextZone(visit);
  visit += TimeText(now);
  TextFileWriter log(door.files.Path("QUIZMO.LOG"), TextFileWriter::Mode::Append);
  log.WriteLine(LogSeparator());
  log.WriteLine(visit);
  log.WriteLine(LogSeparator());
  log.Close();
}

void TitleScreen(Door& door) {
  door.SetVisitPhase(VisitPhase::kTitle);
  door.ClearScreen(0);
  door.terminal.PrintAt(
      "Preparing Potions Please Wait",
      {.fg = kLightMagenta, .beep = true, .row = 12, .newLine = true, .centre = true});
  door.terminal.Delay(4);
  door.ClearScreen(0);
  door.ShowFile("QT01.DAT");
  if (LocalStart(door)) {
    for (int row : {16, 17})
      door.terminal.PrintAt(
          "*DEMO*",
          {.fg = kWhite, .bg = kGreen, .blink = true, .row = row, .col = 8, .newLine = true});
  } else {
    door.terminal.PrintAt(door.ctx.bbsName,
                          {.fg = kRed, .bg = kGreen, .row = 16, .col = 3, .newLine = true});
    door.terminal.PrintAt(door.ctx.sysopName,
                          {.fg = kRed, .bg = kGreen, .row = 17, .col = 3, .newLine = true});
  }
  door.PressEnter();
}

// The menu choice exactly as typed, upper-cased: "1", "H" or "E".
std::string AskMenuChoice(Door& door) {
  for (;;) {
    std::string choice = Upper(door.GetInput({.timeoutSeconds = 120,
                                              .echoFg = kLightCyan,
                                              .promptFg = kLightMagenta,
                                              .promptRow = 22,
                                              .promptCol = 43,
                                              .echo = true})
                                   .text);
    if (choice == "1" || choice == "H" || choice == "E") return choice;
  }
}

void DrawMenu(Door& door) {
  door.SetVisitPhase(VisitPhase::kMenu);
  door.ClearScreen(0);
  door.ShowFile("0009.DAT");
  door.terminal.PrintAt("Welcome To Kelvar Trivia",
                        {.fg = kLightGreen, .bg = kMagenta, .row = 4, .col = 12, .newLine = true});
  door.terminal.PrintAt(door.identity.version,
                        {.fg = kMagenta, .bg = kGreen, .row = 4, .col = 59, .newLine = true});
  door.terminal.PrintAt("1 = Kelvar Trivia",
                        {.fg = kLightGreen, .bg = kMagenta, .row = 7, .col = 13, .newLine = true});
  door.terminal.PrintAt("H = HELP",
                        {.fg = kLightGreen, .bg = kMagenta, .row = 11, .col = 13, .newLine = true});
}

// SYSOP.CFG is what makes a directory a door directory. A door started anywhere else (a home
// directory, the BBS's own folder) writes nothing there, not even its error log or the monitor's
// run directory, and tells the sysop where it was started.
void EndUnlessInADoorDirectory(Door& door) {
  if (!FileMissing(door.files.Path("SYSOP.CFG"))) return;
  door.ReportToSysop("starting the door in " + door.files.DoorDirectory() +
                     ": there is no SYSOP.CFG, so this is no door directory and the door writes "
                     "nothing in it — have the BBS start the door in its door directory, the one "
                     "that holds SYSOP.CFG and KELVAR.DAT");
  throw ProcessEnd{kFatalExitCode};
}

}  // namespace

Trivia::Trivia(Door& session) : door(session) {
  door.errorTrap.gameSteps = [&door = session](int errorNumber, int16_t label) {
    return GameStep(door, errorNumber, label);
  };
}

void Trivia::Run() {
  EndUnlessInADoorDirectory(door);
  door.identity.title = "KELVAR TRIVIA ";
  door.identity.version = "Version 1.0";
  door.identity.shortName = "QUIZMO1";
  door.DoorStartup();
  door.DetectAnsi();
  door.terminal.useColor = true;
  MonthlyReset(door);
  ReadSysopConfig(door);
  if (!LocalStart(door)) {
    LogVisit(door);
    door.ClearScreen(0);
  }
  TitleScreen(door);
  for (;;) {
    DrawMenu(door);
    std::string choice = AskMenuChoice(door);
    if (choice == "E") {
      EndGame();
      return;
    }
    if (choice == "1") {
      if (PlayGame()) return;
      continue;
    }
    door.ClearScreen(0);
    door.ShowFile("HELP.DAT");
    door.PressEnter();
    door.ClearScreen(0);
  }
}
