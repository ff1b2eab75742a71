#include "league/league_queue.h"

#include <charconv>

#include "core/text_helpers.h"

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

template <typename Each>
void ForEachLine(std::string_view bytes, Each&& each) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) each(line);
    pos = end + 1;
  }
}

}  // namespace

LeagueQueue ParseLeagueQueue(std::string_view bytes) {
  LeagueQueue queue;
  ForEachLine(bytes, [&](std::string_view line) {
    if (line.substr(0, 9) == "revision ") {
      ParseNumber(line.substr(9), queue.revision);
      return;
    }
    size_t first = line.find(' ');
    size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || !ValidMonth(line.substr(0, first))) return;
    ScoreEntry entry;
    if (!ParseNumber(line.substr(first + 1, second - first - 1), entry.score)) return;
    entry.name = std::string(line.substr(second + 1));
    if (entry.name.empty()) return;
    queue.months[std::string(line.substr(0, first))].push_back(std::move(entry));
  });
  return queue;
}

std::string FormatLeagueQueue(const LeagueQueue& queue) {
  std::string bytes = "revision " + std::to_string(queue.revision) + "\n";
  for (const auto& [month, entries] : queue.months)
    for (const ScoreEntry& entry : entries)
      bytes += month + " " + Decimal(entry.score) + " " + entry.name + "\n";
  return bytes;
}

void RecordScore(LeagueQueue& queue, const std::string& month, const std::string& name,
                 int64_t score) {
  std::string travelling = TravellingName(name);
  std::vector<ScoreEntry>& entries = queue.months[month];
  bool placed = false;
  for (ScoreEntry& entry : entries) {
    if (Upper(entry.name) == Upper(travelling)) {
      entry = {score, travelling};
      placed = true;
      break;
    }
  }
  if (!placed) entries.push_back({score, travelling});
  ++queue.revision;
  std::string keepFrom = PreviousMonth(month);
  for (auto it = queue.months.begin(); it != queue.months.end();)
    it = it->first < keepFrom ? queue.months.erase(it) : std::next(it);
}

LeagueState ParseLeagueState(std::string_view bytes) {
  LeagueState state;
  ForEachLine(bytes, [&](std::string_view line) {
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return;
    state[std::string(line.substr(0, blank))] = std::string(line.substr(blank + 1));
  });
  return state;
}

std::string FormatLeagueState(const LeagueState& state) {
  std::string bytes;
  for (const auto& [key, value] : state) bytes += key + " " + value + "\n";
  return bytes;
}

uint64_t StateNumber(const LeagueState& state, const std::string& key) {
  auto it = state.find(key);
  uint64_t number = 0;
  if (it != state.end()) ParseNumber(std::string_view(it->second), number);
  return number;
}
