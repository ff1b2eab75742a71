#include "league/league_packet.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/cp437.h"
#include "core/text_helpers.h"

namespace {

constexpr std::string_view kMagic = "KELVAR LEAGUE ";

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

// Well-formed UTF-8; with printable, no control characters either.
bool WellFormedUtf8(std::string_view text, bool printable) {
  for (size_t pos = 0; pos < text.size();) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++pos;
      continue;
    }
    char32_t c;
    size_t length = DecodeUtf8(text, pos, c);
    if (length == 0 || (printable && (c < 0x20 || c == 0x7F))) return false;
    pos += length;
  }
  return true;
}

bool ValidUtf8(std::string_view text) {
  return WellFormedUtf8(text, true);
}

// A number written as the packet writes it: no sign but "-", no leading zeros.
template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && std::to_string(out) == text;
}

bool LowerHex(std::string_view text) {
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
  return true;
}

// Reads the packet's lines in order.
class Lines {
 public:
  explicit Lines(std::string_view bytes) : bytes_(bytes) {}
  bool Next(std::string_view& line) {
    if (pos_ >= bytes_.size()) return false;
    size_t end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos) return false;  // a line without its end is cut short
    line = bytes_.substr(pos_, end - pos_);
    start_ = pos_;
    pos_ = end + 1;
    return true;
  }
  size_t LineStart() const { return start_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  size_t start_ = 0;
};

bool Field(std::string_view line, std::string_view key, std::string_view& value) {
  if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
    return false;
  value = line.substr(key.size() + 1);
  return true;
}

// As TravellingName leaves a name: no blank at either end.
bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxLeagueNameBytes && name.front() != ' ' &&
         name.back() != ' ' && ValidUtf8(name);
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> kTable = MakeCrcTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) crc = kTable[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string MonthText(int year, int month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

bool ValidMonth(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  int month = (text[5] - '0') * 10 + (text[6] - '0');
  return month >= 1 && month <= 12;
}

std::string PreviousMonth(std::string_view month) {
  int year = ToInt32(std::string(month.substr(0, 4)));
  int number = ToInt32(std::string(month.substr(5, 2)));
  return number == 1 ? MonthText(year - 1, 12) : MonthText(year, number - 1);
}

std::string TravellingName(std::string_view name) {
  if (ValidName(name)) return std::string(name);
  std::string text = WellFormedUtf8(name, false) ? std::string(name) : Cp437ToUtf8(name);
  std::string clean;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c;
    size_t length = DecodeUtf8(text, pos, c);
    if (length == 0) length = 1, c = ' ';
    if (clean.size() + length > kMaxLeagueNameBytes) break;
    if (c < 0x20 || c == 0x7F)
      clean += ' ';
    else
      clean.append(text, pos, length);
    pos += length;
  }
  clean = Trim(clean);
  return clean.empty() ? "?" : clean;
}

std::string FormatLeaguePacket(const LeaguePacket& packet) {
  bool scores = packet.kind == PacketKind::kScores;
  std::string bytes = std::string(kMagic) + Decimal(packet.version) + "\n";
  bytes += "league " + packet.league + "\n";
  bytes += std::string("kind ") + (scores ? "scores" : "standings") + "\n";
  bytes += "from " + packet.from + "\n";
  bytes += "sequence " + std::to_string(packet.sequence) + "\n";
  bytes += "month " + packet.month + "\n";
  bytes += "bbs " + TravellingName(packet.bbs) + "\n";
  bytes += "count " + std::to_string(scores ? packet.scores.size() : packet.rows.size()) + "\n";
  // Appended piece by piece: a standings packet has a hundred thousand rows, and their names are
  // mostly fit to travel as they are.
  auto name = [&bytes](std::string_view text) -> std::string& {
    return ValidName(text) ? bytes.append(text) : bytes.append(TravellingName(text));
  };
  if (scores) {
    for (const ScoreEntry& entry : packet.scores) {
      bytes.append("score ").append(std::to_string(entry.score)).append(" ");
      name(entry.name).append("\n");
    }
  } else {
    for (const StandingRow& row : packet.rows) {
      bytes.append("row ").append(row.month).append(" ").append(std::to_string(row.score));
      bytes.append(" ").append(row.address).append("\t");
      name(row.bbs).append("\t");
      name(row.name).append("\n");
    }
  }
  char end[32];
  std::snprintf(end, sizeof end, "end %08x\n", Crc32(bytes));
  return bytes + end;
}

std::optional<LeaguePacket> ParseLeaguePacket(std::string_view bytes, std::string& why) {
  auto fail = [&](std::string what) {
    why = std::move(what);
    return std::nullopt;
  };
  if (bytes.size() > kMaxLeaguePacketBytes) return fail("implausibly large");
  if (bytes.substr(0, kMagic.size()) != kMagic) return fail("not a league packet");
  Lines lines(bytes);
  std::string_view line, value;
  LeaguePacket packet;
  if (!lines.Next(line)) return fail("cut short");
  if (!ParseNumber(line.substr(kMagic.size()), packet.version) || packet.version < 1)
    return fail("not a league packet");
  if (packet.version > kLeaguePacketVersion)
    return fail("version " + Decimal(packet.version) + " is newer than this door's (" +
                Decimal(kLeaguePacketVersion) + ")");

  // The header, in its order; a line without its end means the packet was cut short.
  bool cut = false;
  auto header = [&](std::string_view key) -> std::optional<std::string_view> {
    if (!lines.Next(line)) {
      cut = true;
      return std::nullopt;
    }
    if (!Field(line, key, value)) return std::nullopt;
    return value;
  };
  auto bad = [&](std::string_view key) {
    return fail(cut ? "cut short" : "no valid " + std::string(key) + " line where one belongs");
  };
  std::optional<std::string_view> field;
  if (!(field = header("league"))) return bad("league");
  packet.league = std::string(*field);
  if (!(field = header("kind"))) return bad("kind");
  if (*field == "scores")
    packet.kind = PacketKind::kScores;
  else if (*field == "standings")
    packet.kind = PacketKind::kStandings;
  else
    return fail("an unknown kind of packet");
  if (!(field = header("from"))) return bad("from");
  packet.from = std::string(*field);
  if (!(field = header("sequence")) || !ParseNumber(*field, packet.sequence))
    return bad("sequence");
  if (!(field = header("month")) || !ValidMonth(*field)) return bad("month");
  packet.month = std::string(*field);
  if (!(field = header("bbs")) || !ValidName(*field)) return bad("bbs");
  packet.bbs = std::string(*field);
  size_t count = 0;
  if (!(field = header("count")) || !ParseNumber(*field, count)) return bad("count");
  if (count > kMaxLeaguePacketRows) return fail("implausibly large");

  for (size_t i = 0; i < count; ++i) {
    if (!lines.Next(line)) return fail("cut short");
    if (packet.kind == PacketKind::kScores) {
      ScoreEntry entry;
      size_t blank;
      if (!Field(line, "score", value) || (blank = value.find(' ')) == std::string_view::npos ||
          !ParseNumber(value.substr(0, blank), entry.score) || !ValidName(value.substr(blank + 1)))
        return fail("score line " + Decimal(static_cast<long long>(i + 1)) + " is malformed");
      entry.name = std::string(value.substr(blank + 1));
      packet.scores.push_back(std::move(entry));
    } else {
      StandingRow row;
      size_t blank1, blank2, tab1, tab2;
      bool ok = Field(line, "row", value) && (blank1 = value.find(' ')) != std::string_view::npos &&
                (blank2 = value.find(' ', blank1 + 1)) != std::string_view::npos &&
                (tab1 = value.find('\t', blank2 + 1)) != std::string_view::npos &&
                (tab2 = value.find('\t', tab1 + 1)) != std::string_view::npos;
      if (ok) {
        row.month = std::string(value.substr(0, blank1));
        row.address = std::string(value.substr(blank2 + 1, tab1 - blank2 - 1));
        row.bbs = std::string(value.substr(tab1 + 1, tab2 - tab1 - 1));
        row.name = std::string(value.substr(tab2 + 1));
        ok = ValidMonth(row.month) &&
             ParseNumber(value.substr(blank1 + 1, blank2 - blank1 - 1), row.score) &&
             !row.address.empty() && ValidUtf8(row.address) && ValidName(row.bbs) &&
             ValidName(row.name);
      }
      if (!ok) return fail("row " + Decimal(static_cast<long long>(i + 1)) + " is malformed");
      packet.rows.push_back(std::move(row));
    }
  }
  if (!lines.Next(line)) return fail("cut short");
  size_t checked = lines.LineStart();
  uint32_t crc = 0;
  if (!Field(line, "end", value) || value.size() != 8 || !LowerHex(value) ||
      std::from_chars(value.data(), value.data() + 8, crc, 16).ptr != value.data() + 8)
    return fail("more lines than its count, or no end line");
  if (crc != Crc32(bytes.substr(0, checked))) return fail("bad checksum");
  if (checked + line.size() + 1 != bytes.size()) return fail("bytes after its end line");
  return packet;
}
