#include "game/top_ten.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/escape_sequences.h"
#include "core/text_helpers.h"
#include "game/clock_text.h"
#include "game/game_steps.h"
#include "game/name_case.h"
#include "game/trivia.h"
#include "os/dos_files.h"
#include "os/file_lock.h"

namespace {

constexpr std::string_view kDefaultName = "NO NAME";
// A data file shorter than this cannot hold a list: it is taken as damaged.
constexpr int64_t kShortestDataFile = 10;

std::string BaseName(const std::string& doorShortName) {
  std::string base;
  for (char c : doorShortName)
    if (c != ' ') base += c;
  return base;
}

// Serialises every update of the list across nodes; the three files themselves are replaced by
// rename, so the lock lives on a file of its own.
std::string LockFilePath(const Door& door) {
  return door.files.Path(BaseName(door.identity.shortName) + ".LCK");
}

std::string Esc(std::string_view sequence) {
  return std::string(1, kEsc) + std::string(sequence);
}

std::string EntryText(int position, const TopTenEntry& entry) {
  return " " + Decimal(position) + ". " + entry.name;
}

// The plain line: the entry from column startCol, the score in columns 57-66; an entry that
// reaches past column 56 puts the score on the next line.
std::string PlainEntryLine(int startCol, const std::string& entry, int32_t score) {
  std::string line = std::string(static_cast<size_t>(startCol - 1), ' ') + entry;
  if (line.size() > 56) line += "\r\n";
  size_t lineStart = line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1;
  line.append(56 - (line.size() - lineStart), ' ');
  return line + RightAlign(Decimal(score), 10);
}

std::string AnsiEntryLine(const std::string& colour, int indent, int scoreAt,
                          const std::string& entry, int32_t score) {
  int forward = scoreAt - static_cast<int>(entry.size());
  return Esc(colour) + Esc("[" + Decimal(indent) + "C") + entry + Esc(colour) +
         Esc("[" + Decimal(forward) + "C") + RightAlign(Decimal(score), 10);
}

// A data file that is there but holds no list is deleted: true when it was.
bool DeletedAsDamaged(Door& door, const std::string& dataFile) {
  std::string path = door.files.Path(dataFile);
  if (!door.FileExists(dataFile) || FileLength(path) >= kShortestDataFile) return false;
  DeleteFile(path);
  return true;
}

void Sort(TopTenTable& table) {
  for (size_t i = 0; i + 1 < table.size();) {
    if (table[i + 1].score > table[i].score) {
      std::swap(table[i], table[i + 1]);
      i = 0;
    } else {
      ++i;
    }
  }
}

}  // namespace

std::string TopTenDataFileName(const std::string& doorShortName) {
  return BaseName(doorShortName) + ".BUL";
}

std::string AnsiBulletinName(const std::string& plainBulletin) {
  // A bulletin path may separate its directories with "\" or "/".
  size_t slash = plainBulletin.find_last_of("\\/");
  std::string directory = slash == std::string::npos ? "" : plainBulletin.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? plainBulletin : plainBulletin.substr(slash + 1);
  size_t dot = file.find('.');
  if (dot == std::string::npos) {
    file = file.size() < 8 ? file + "G" : file.substr(0, 7) + "G";
  } else if (dot == 8) {
    file = file.substr(0, 7) + "G" + file.substr(dot);
  } else {
    file = file.substr(0, dot) + "G" + file.substr(dot);
  }
  return directory + file;
}

TopTenList Trivia::LoadTopTen() {
  std::string dataFile = TopTenDataFileName(door.identity.shortName);
  std::string path = door.files.Path(dataFile);
  DeletedAsDamaged(door, dataFile);
  if (!door.FileExists(dataFile)) {
    TextFileWriter fresh(path, TextFileWriter::Mode::Replace);
    fresh.WriteLine(BaseName(door.identity.shortName) + ".BLT");
    for (int i = 0; i < 10; ++i) fresh.WriteLine("0," + std::string(kDefaultName));
    fresh.Close();
  }
  TextFileReader reader(path);
  TopTenList list;
  list.bulletin = reader.ReadLine();
  // A data file cut short (by hand or by another program) keeps the entries it still has; the
  // missing lines leave their positions empty and the next update writes all eleven again.
  for (TopTenEntry& entry : list.table) {
    std::string line;
    if (!reader.TryReadLine(line)) break;
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    entry.score = ToInt32(line.substr(0, comma));
    entry.name = line.substr(comma + 1);
  }
  return list;
}

void Trivia::WriteTopTenFiles(const TopTenList& list) {
  LocalDateTime now = door.machine.Now();
  std::string title = door.identity.title + " Top Ten Scores";
  int pad1 = (80 - static_cast<int>(title.size())) / 2;
  std::string stamp = "Last updated on " + DateText(now) + " at " + HhMm(now);
  int pad2 = (80 - static_cast<int>(stamp.size())) / 2;
  std::string plainRule(79, '=');
  std::string ansiRule = Esc("[1;33;40m") + std::string(79, static_cast<char>(205));

  // A sysop may send a bulletin to a device (/dev/null); the data file is the door's own.
  TextFileWriter plain(door.files.Path(list.bulletin), TextFileWriter::Mode::Replace,
                       Devices::kWriteInto);
  TextFileWriter data(door.files.Path(TopTenDataFileName(door.identity.shortName)),
                      TextFileWriter::Mode::Replace);
  TextFileWriter ansi(door.files.Path(AnsiBulletinName(list.bulletin)),
                      TextFileWriter::Mode::Replace, Devices::kWriteInto);

  plain.WriteLine(std::string(static_cast<size_t>(std::max(pad1, 0)), ' ') + title);
  plain.WriteLine(std::string(static_cast<size_t>(std::max(pad2, 0)), ' ') + stamp);
  plain.WriteLine(plainRule);
  ansi.WriteLine(Esc("[1;37;40m") + Esc("[" + Decimal(pad1) + "C") + title);
  ansi.WriteLine(Esc("[1;32;40m") + Esc("[" + Decimal(pad2) + "C") + stamp);
  ansi.WriteLine(ansiRule);
  data.WriteLine(list.bulletin);

  for (int position = 1; position <= 10; ++position) {
    const TopTenEntry& entry = list.table[static_cast<size_t>(position - 1)];
    std::string text = EntryText(position, entry);
    bool last = position == 10;
    plain.WriteLine(PlainEntryLine(last ? 10 : 11, text, entry.score));
    std::string colour = position == 1 ? "[1;31;40m" : "[1;36;40m";
    ansi.WriteLine(last ? AnsiEntryLine(colour, 10, 50, text, entry.score)
                        : AnsiEntryLine(colour, 11, 49, text, entry.score));
    data.WriteLine(NumericPrintForm(entry.score) + "," + entry.name);
  }
  plain.WriteLine(plainRule);
  ansi.WriteLine(ansiRule);

  // All three are written in full before any is put in place, so a failure at one (a bulletin
  // path that cannot be written, a full disk) leaves all three as they were.
  plain.Prepare();
  data.Prepare();
  ansi.Prepare();
  plain.Close();
  data.Close();
  ansi.Close();
}

void Trivia::UpdateTopTen(int32_t score) {
  FileLock lock(LockFilePath(door), door.LockPause());
  TopTenList list = LoadTopTen();
  TopTenTable& table = list.table;
  std::string caller = Upper(door.ctx.fullName);
  bool placed = false;
  for (TopTenEntry& entry : table) {
    if (Upper(entry.name) == caller) {
      entry.score = score;
      placed = true;
      break;
    }
  }
  if (!placed && table[9].score < score) {
    table[9].score = score;
    table[9].name = door.ctx.fullName;
    ProperCaseName(table[9].name);
  }
  Sort(table);
  WriteTopTenFiles(list);
  EnterLeagueScore(score);
}

void Trivia::RewriteTopTen() {
  FileLock lock(LockFilePath(door), door.LockPause());
  WriteTopTenFiles(LoadTopTen());
}

bool Trivia::WantsToSee(std::string_view question) {
  door.terminal.PrintAt(question, {.fg = kYellow, .row = 11, .col = 1});
  InputEntry answer = door.GetInput({.length = EntryLength::EndsAt(1),
                                     .echoFg = kLightGreen,
                                     .promptFg = kLightCyan,
                                     .echo = true});
  return Upper(answer.text) != "N";
}

void Trivia::ShowTopTen(bool askFirst) {
  door.ClearScreen(0);
  if (askFirst) {
    if (!WantsToSee("                Would you like to see the Top Ten List? [Y/n] > ")) return;
  }
  door.errorTrap.label = GameLabel::kTopTenShown;
  std::string dataFile = TopTenDataFileName(door.identity.shortName);
  if (DeletedAsDamaged(door, dataFile)) {
    door.terminal.NewLines(2);
    door.terminal.PrintAt("Sorry, couldn't find the Top Ten List!",
                          {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
    door.PressEnter();
    return;
  }
  std::string bulletinName;
  if (door.FileExists(dataFile))
    bulletinName = TextFileReader(door.files.Path(dataFile)).ReadLine();
  door.ClearScreen(0);
  static constexpr std::array<int, 14> kLineColours = {15, 10, 14, 12, 11, 11, 11,
                                                       11, 11, 11, 11, 11, 11, 14};
  TextFileReader bulletin(door.files.Path(bulletinName));
  for (int colour : kLineColours)
    door.terminal.PrintAt(bulletin.ReadLine(), {.fg = colour, .newLine = true});
  door.PressEnter();
}
