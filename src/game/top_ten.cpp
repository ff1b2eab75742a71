#include "game/top_ten.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "bbs/door_context.h"
#include "game/clock_text.h"
#include "game/file_lock.h"
#include "game/game_state.h"
#include "game/name_case.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "screen/machine_services.h"

namespace {

constexpr char kEsc = 27;
const std::string kDefaultName = "NO NAME";

std::string BaseName() {
  std::string base;
  for (char c : door.doorShortName)
    if (c != ' ') base += c;
  return base;
}

// Serialises every update of the list across nodes; the three files themselves are replaced by
// rename, so the lock lives on a file of its own.
std::string LockFileName() {
  return BaseName() + ".LCK";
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

void DeleteFile(const std::string& dosName) {
  std::string path = DosPath(dosName);
  if (unlink(path.c_str()) < 0 && errno != ENOENT)
    ThrowDosError(DosErrorNumberFor(errno), "deleting " + path);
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

std::string TopTenDataFileName() {
  return BaseName() + ".BUL";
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

TopTenTable LoadTopTen() {
  std::string dataFile = TopTenDataFileName();
  if (FileExists(dataFile) && DosFileLength(dataFile) < 10) DeleteFile(dataFile);
  if (!FileExists(dataFile)) {
    TextFileWriter fresh(dataFile, TextFileWriter::Mode::Replace);
    fresh.WriteLine(BaseName() + ".BLT");
    for (int i = 0; i < 10; ++i) fresh.WriteLine("0," + kDefaultName);
    fresh.Close();
  }
  TextFileReader reader(dataFile);
  topTenBulletin = reader.ReadLine();
  TopTenTable table;
  // A data file cut short (by hand or by another program) keeps the entries it still has; the
  // missing lines leave their positions empty and the next update writes all eleven again.
  for (TopTenEntry& entry : table) {
    std::string line;
    if (!reader.TryReadLine(line)) break;
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    entry.score = ToInt32(line.substr(0, comma));
    entry.name = line.substr(comma + 1);
  }
  return table;
}

void WriteTopTenFiles(const TopTenTable& table) {
  std::string title = door.doorTitle + " Top Ten Scores";
  int pad1 = (80 - static_cast<int>(title.size())) / 2;
  std::string stamp = "Last updated on " + DateText() + " at " + ShortTimeText();
  int pad2 = (80 - static_cast<int>(stamp.size())) / 2;
  std::string plainRule(79, '=');
  std::string ansiRule = Esc("[1;33;40m") + std::string(79, static_cast<char>(205));

  TextFileWriter plain(topTenBulletin, TextFileWriter::Mode::Replace);
  TextFileWriter data(TopTenDataFileName(), TextFileWriter::Mode::Replace);
  TextFileWriter ansi(AnsiBulletinName(topTenBulletin), TextFileWriter::Mode::Replace);

  plain.WriteLine(std::string(static_cast<size_t>(std::max(pad1, 0)), ' ') + title);
  plain.WriteLine(std::string(static_cast<size_t>(std::max(pad2, 0)), ' ') + stamp);
  plain.WriteLine(plainRule);
  ansi.WriteLine(Esc("[1;37;40m") + Esc("[" + Decimal(pad1) + "C") + title);
  ansi.WriteLine(Esc("[1;32;40m") + Esc("[" + Decimal(pad2) + "C") + stamp);
  ansi.WriteLine(ansiRule);
  data.WriteLine(topTenBulletin);

  for (int position = 1; position <= 10; ++position) {
    const TopTenEntry& entry = table[static_cast<size_t>(position - 1)];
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

void UpdateTopTen(int32_t score) {
  FileLock lock(LockFileName());
  TopTenTable table = LoadTopTen();
  std::string caller = Upper(door.fullName);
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
    table[9].name = door.fullName;
    ProperCaseName(table[9].name);
  }
  Sort(table);
  WriteTopTenFiles(table);
}

void RewriteTopTen() {
  FileLock lock(LockFileName());
  WriteTopTenFiles(LoadTopTen());
}
