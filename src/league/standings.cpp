#include "league/standings.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "core/text_helpers.h"

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> Split(std::string_view text, char by, size_t parts) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < parts) {
    size_t at = text.find(by);
    if (at == std::string_view::npos) break;
    fields.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  fields.push_back(text);
  return fields;
}

}  // namespace

bool ApplyScores(HubStore& store, const std::string& address, LeaguePacket packet, int64_t now) {
  MemberRecord& member = store.members[address];
  auto month = member.months.find(packet.month);
  if (month != member.months.end() && month->second.sequence >= packet.sequence) return false;
  member.months[packet.month] = {packet.sequence, std::move(packet.scores)};
  if (packet.sequence > member.lastSequence) {
    member.lastSequence = packet.sequence;
    member.bbs = packet.bbs;
  }
  member.lastPacketTime = now;
  return true;
}

void PruneMonths(HubStore& store, const std::string& keepFrom) {
  for (auto& [address, member] : store.members)
    for (auto it = member.months.begin(); it != member.months.end();)
      it = it->first < keepFrom ? member.months.erase(it) : std::next(it);
}

void SortStandings(std::vector<StandingRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const StandingRow& a, const StandingRow& b) {
    return std::tie(b.score, a.name, a.bbs, a.address) <
           std::tie(a.score, b.name, b.bbs, b.address);
  });
}

std::vector<StandingRow> StandingsOf(const HubStore& store, const std::string& month) {
  std::vector<StandingRow> rows;
  for (const auto& [address, member] : store.members) {
    auto found = member.months.find(month);
    if (found == member.months.end()) continue;
    for (const ScoreEntry& entry : found->second.scores)
      rows.push_back({month, entry.score, address, member.bbs, entry.name});
  }
  SortStandings(rows);
  return rows;
}

std::vector<size_t> Ranks(const std::vector<StandingRow>& rows) {
  std::vector<size_t> ranks(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    ranks[i] = i > 0 && rows[i].score == rows[i - 1].score ? ranks[i - 1] : i + 1;
  return ranks;
}

std::string FormatHubStore(const HubStore& store) {
  std::string bytes;
  for (const auto& [address, member] : store.members) {
    bytes += "member " + address + "\t" + std::to_string(member.lastSequence) + "\t" +
             Decimal(member.lastPacketTime) + "\t" + member.bbs + "\n";
    for (const auto& [month, scores] : member.months) {
      bytes += "month " + address + " " + month + " " + std::to_string(scores.sequence) + "\n";
      for (const ScoreEntry& entry : scores.scores)
        bytes += "s " + Decimal(entry.score) + " " + entry.name + "\n";
    }
  }
  return bytes;
}

std::optional<HubStore> ParseHubStore(std::string_view bytes, std::string& why) {
  HubStore store;
  MemberMonth* month = nullptr;
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    bool ok = false;
    if (line.substr(0, 7) == "member ") {
      std::vector<std::string_view> f = Split(line.substr(7), '\t', 4);
      if (f.size() == 4) {
        MemberRecord& member = store.members[std::string(f[0])];
        member.bbs = std::string(f[3]);
        ok = ParseNumber(f[1], member.lastSequence) && ParseNumber(f[2], member.lastPacketTime);
      }
      month = nullptr;
    } else if (line.substr(0, 6) == "month ") {
      std::vector<std::string_view> f = Split(line.substr(6), ' ', 3);
      auto member = f.size() == 3 ? store.members.find(std::string(f[0])) : store.members.end();
      if (member != store.members.end() && ValidMonth(f[1])) {
        month = &member->second.months[std::string(f[1])];
        ok = ParseNumber(f[2], month->sequence);
      }
    } else if (line.substr(0, 2) == "s " && month) {
      std::vector<std::string_view> f = Split(line.substr(2), ' ', 2);
      ScoreEntry entry;
      ok = f.size() == 2 && ParseNumber(f[0], entry.score) && !f[1].empty();
      entry.name = std::string(f.back());
      if (ok) month->scores.push_back(std::move(entry));
    }
    if (!ok) {
      why = "line " + Decimal(lineNumber) + " cannot be read";
      return std::nullopt;
    }
  }
  return store;
}
