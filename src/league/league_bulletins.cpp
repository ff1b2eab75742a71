#include "league/league_bulletins.h"

#include <array>

#include "core/cp437.h"
#include "core/escape_sequences.h"
#include "core/text_helpers.h"
#include "league/standings.h"

namespace {

std::string Fit(const std::string& text, size_t width) {
  std::string fitted = text.substr(0, width);
  fitted.append(width - fitted.size(), ' ');
  return fitted;
}

std::string Centred(const std::string& text) {
  size_t pad = text.size() < 79 ? (79 - text.size()) / 2 : 0;
  return std::string(pad, ' ') + text;
}

std::string Esc(const std::string& sequence) {
  return std::string(1, kEsc) + sequence;
}

}  // namespace

std::vector<StandingRow> RowsOfMonth(const LeaguePacket& table, const std::string& month) {
  std::vector<StandingRow> rows;
  for (const StandingRow& row : table.rows)
    if (row.month == month) rows.push_back(row);
  return rows;
}

std::string MonthName(const std::string& month) {
  static const std::array<const char*, 12> kNames = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  if (!ValidMonth(month)) return month;
  int number = ToInt32(month.substr(5, 2));
  return std::string(kNames[static_cast<size_t>(number - 1)]) + " " + month.substr(0, 4);
}

std::string ShownText(const std::string& utf8) {
  std::string shown;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c;
    size_t length = DecodeUtf8(utf8, pos, c);
    uint8_t byte;
    if (length == 0) {
      length = 1;
      shown += '?';
    } else if (c < 0x20 || c == 0x7F || !UnicodeToCp437(c, byte)) {
      shown += '?';
    } else {
      shown += static_cast<char>(byte);
    }
    pos += length;
  }
  return shown;
}

std::string StandingsHeading() {
  return " Rank  " + Fit("Name", 26) + Fit("BBS", 34) + "     Score";
}

std::vector<std::string> StandingsLines(const std::vector<StandingRow>& rows, size_t maxRows) {
  std::vector<size_t> ranks = Ranks(rows);
  std::vector<std::string> lines;
  for (size_t i = 0; i < rows.size() && i < maxRows; ++i)
    lines.push_back(RightAlign(Decimal(static_cast<long long>(ranks[i])), 5) + "  " +
                    Fit(ShownText(rows[i].name), 25) + " " + Fit(ShownText(rows[i].bbs), 33) + " " +
                    RightAlign(Decimal(rows[i].score), 10));
  return lines;
}

std::string PlainBulletin(const std::string& title, const std::string& stamp,
                          const std::vector<StandingRow>& rows) {
  std::string rule(79, '=');
  std::string bytes = Centred(title) + "\r\n" + Centred(stamp) + "\r\n" + rule + "\r\n" +
                      StandingsHeading() + "\r\n";
  std::vector<std::string> lines = StandingsLines(rows, kBulletinRows);
  if (lines.empty()) lines.push_back("       No scores yet this month.");
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes + rule + "\r\n";
}

std::string AnsiBulletin(const std::string& title, const std::string& stamp,
                         const std::vector<StandingRow>& rows) {
  std::string rule = Esc("[1;33;40m") + std::string(79, static_cast<char>(205));
  std::string bytes = Esc("[1;37;40m") + Centred(title) + "\r\n" + Esc("[1;32;40m") +
                      Centred(stamp) + "\r\n" + rule + "\r\n" + Esc("[1;33;40m") +
                      StandingsHeading() + "\r\n";
  std::vector<std::string> lines = StandingsLines(rows, kBulletinRows);
  if (lines.empty()) lines.push_back("       No scores yet this month.");
  for (size_t i = 0; i < lines.size(); ++i)
    bytes += Esc(i == 0 ? "[1;31;40m" : "[1;36;40m") + lines[i] + "\r\n";
  return bytes + rule + Esc("[0m") + "\r\n";
}
