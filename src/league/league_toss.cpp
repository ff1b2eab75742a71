#include "league/league_toss.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "core/text_helpers.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/league_flow.h"
#include "league/league_packet.h"
#include "league/league_queue.h"
#include "league/outbound_names.h"
#include "league/standings.h"
#include "os/file_lock.h"

namespace {

constexpr int kLockWaitSeconds = 120;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& name, const std::string& extension) {
  return name.size() > extension.size() &&
         Lower(name.substr(name.size() - extension.size())) == extension;
}

// The inbound's files with the extension, in name order.
std::vector<std::string> InboundFiles(const std::string& inbound, const std::string& extension) {
  std::vector<std::string> names;
  DIR* dir = opendir(inbound.c_str());
  if (!dir)
    throw std::runtime_error("cannot read the inbound " + inbound + ": " + std::strerror(errno));
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name[0] != '.' && EndsWith(name, extension)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Moves a refused packet to bad/ (copied when bad/ is on another file system) and says why.
void Refuse(const LeaguePaths& paths, const std::string& path, const std::string& name,
            const std::string& why, LeagueReport& report) {
  MakeDirectories(paths.bad);
  std::string target = paths.bad + "/" + name;
  for (int n = 1; access(target.c_str(), F_OK) == 0; ++n)
    target = paths.bad + "/" + name + "." + Decimal(n);
  if (rename(path.c_str(), target.c_str()) != 0) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    WriteFileAtomically(target, bytes.value_or(""));
    unlink(path.c_str());
  }
  report.problems.push_back("bad league packet " + path + " (" + why + "), moved to " + target);
}

// A packet from the inbound, or nothing when it went to bad/.
std::optional<LeaguePacket> ReadInboundPacket(const LeaguePaths& paths, const LeagueConfig& config,
                                              const std::string& inbound, const std::string& name,
                                              PacketKind kind, LeagueReport& report,
                                              std::string* bytesRead = nullptr) {
  std::string path = inbound + "/" + name;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    report.problems.push_back("skipped " + path + ": not a plain file");
    return std::nullopt;
  }
  std::string why;
  std::optional<LeaguePacket> packet;
  if (static_cast<uint64_t>(info.st_size) > kMaxLeaguePacketBytes) {
    why = "implausibly large";
  } else if (std::optional<std::string> bytes = ReadWholeFile(path)) {
    packet = ParseLeaguePacket(*bytes, why);
    if (packet && bytesRead) *bytesRead = std::move(*bytes);
  } else {
    report.problems.push_back("cannot read " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  if (packet && packet->league != config.league) {
    why = "of the league " + packet->league + ", not " + config.league;
    packet.reset();
  } else if (packet && packet->kind != kind) {
    why = kind == PacketKind::kScores ? "standings sent to the hub" : "scores sent to a member";
    packet.reset();
  }
  if (!packet) Refuse(paths, path, name, why, report);
  return packet;
}

std::string Stamp(int64_t now) {
  time_t seconds = static_cast<time_t>(now);
  struct tm local {};
  localtime_r(&seconds, &local);
  char text[64];
  strftime(text, sizeof text, "Updated %Y-%m-%d at %H:%M", &local);
  return text;
}

void CopyBulletin(const LeagueConfig& config, const std::string& path, const std::string& bytes) {
  if (config.bulletins.empty()) return;
  size_t slash = path.find_last_of('/');
  WriteFileAtomically(config.bulletins + "/" + path.substr(slash + 1), bytes);
}

// The table, the winners and their bulletins from a standings packet.
void WriteTable(const LeaguePaths& paths, const LeagueConfig& config, const LeaguePacket& standings,
                const std::string& bytes, int64_t now, LeagueReport& report) {
  std::string previous = PreviousMonth(standings.month);
  std::vector<StandingRow> current = RowsOfMonth(standings, standings.month);
  std::vector<StandingRow> winners = RowsOfMonth(standings, previous);
  std::string stamp = Stamp(now);
  std::string title = config.league + " League Standings, " + MonthName(standings.month);
  std::vector<std::pair<std::string, std::string>> files = {
      {paths.bulletin, PlainBulletin(title, stamp, current)},
      {paths.ansiBulletin, AnsiBulletin(title, stamp, current)}};
  if (!winners.empty()) {
    // Last month's final table stays once the new month begins: the hub sends it beside the new
    // month's rows, and a table of last month already kept is the one before them.
    LeaguePacket kept = standings;
    kept.month = previous;
    kept.rows = winners;
    std::string winnersTitle =
        config.league + " League, Last Month's Winners: " + MonthName(previous);
    files.push_back({paths.winners, FormatLeaguePacket(kept)});
    files.push_back({paths.winnersBulletin, PlainBulletin(winnersTitle, stamp, winners)});
    files.push_back({paths.ansiWinnersBulletin, AnsiBulletin(winnersTitle, stamp, winners)});
  }
  for (const auto& [path, text] : files) {
    if (path != paths.winners) CopyBulletin(config, path, text);
    WriteFileAtomically(path, text);
  }
  WriteFileAtomically(paths.table, bytes);
  report.done.push_back("table of " + MonthName(standings.month) + ": " +
                        Decimal(static_cast<long long>(current.size())) + " players, written to " +
                        paths.table + " and " + paths.bulletin);
}

void TossHub(const LeaguePaths& paths, const LeagueConfig& config, int64_t now,
             const std::string& month, LeagueReport& report) {
  std::string why;
  std::optional<std::string> stored = ReadWholeFile(paths.hub);
  std::optional<HubStore> store = stored ? ParseHubStore(*stored, why) : HubStore{};
  if (!store)
    throw std::runtime_error(paths.hub + " is damaged (" + why +
                             "); restore it from a backup or remove it to start afresh");
  LeagueState state = ParseLeagueState(ReadWholeFile(paths.state).value_or(""));
  bool changed = false;

  std::vector<std::string> taken;
  for (const std::string& name : InboundFiles(config.inbound, ".lsc")) {
    std::optional<LeaguePacket> packet =
        ReadInboundPacket(paths, config, config.inbound, name, PacketKind::kScores, report);
    if (!packet) continue;
    std::string path = config.inbound + "/" + name;
    std::string addressWhy;
    std::optional<FtnAddress> from = ParseFtnAddress(packet->from, addressWhy);
    const FtnAddress* member = nullptr;
    if (from)
      for (const FtnAddress& candidate : config.members)
        if (SameSystem(candidate, *from)) member = &candidate;
    if (!member) {
      Refuse(paths, path, name, "from " + packet->from + ", which is not one of the members",
             report);
      continue;
    }
    std::string address = FormatFtnAddress(*member);
    std::string what =
        Decimal(static_cast<long long>(packet->scores.size())) + " scores of " + packet->month;
    uint64_t sequence = packet->sequence;
    if (ApplyScores(*store, address, std::move(*packet), now)) {
      changed = true;
      report.done.push_back("took " + name + " from " + address + ": " + what);
    } else {
      report.done.push_back("skipped " + name + " from " + address +
                            ": the hub has this month from it already (sequence " +
                            std::to_string(sequence) + ")");
    }
    taken.push_back(path);
  }

  // The hub's own callers count as the hub's board. Its queue is the truth about them, so a month
  // of it replaces the store's whenever the two differ (a queue begun afresh counts at once).
  LeagueQueue own;
  {
    FileLock queueLock(paths.queueLock, [] { usleep(100000); });
    own = ParseLeagueQueue(ReadWholeFile(paths.queue).value_or(""));
  }
  for (auto& [ownMonth, entries] : own.months) {
    for (ScoreEntry& entry : entries) entry.name = TravellingName(entry.name);
    MemberRecord& self = store->members[FormatFtnAddress(config.address)];
    MemberMonth& kept = self.months[ownMonth];
    if (kept.scores == entries && self.bbs == config.name) continue;
    kept = {own.revision, std::move(entries)};
    self.bbs = config.name;
    self.lastSequence = std::max(self.lastSequence, own.revision);
    self.lastPacketTime = now;
    changed = true;
  }
  PruneMonths(*store, PreviousMonth(month));
  // The standings' number is taken before the store changes: a toss stopped after the store was
  // written leaves the next one the number whose standings hold what it took, and queues them
  // for every member that lacks them. Numbered from the clock up, so that a hub whose LEAGUE.STA
  // was lost still numbers its standings above those the members have.
  uint64_t sequence = StateNumber(state, "standings-sequence");
  if (changed || sequence == 0 || state["standings-month"] != month) {
    sequence = std::max(sequence + 1, static_cast<uint64_t>(std::max<int64_t>(now, 0)));
    state["standings-sequence"] = std::to_string(sequence);
    state["standings-month"] = month;
    WriteFileAtomically(paths.state, FormatLeagueState(state));
  }
  if (changed) WriteFileAtomically(paths.hub, FormatHubStore(*store));
  // Only once the store holds them are the packets gone from the inbound.
  for (const std::string& path : taken) unlink(path.c_str());

  std::vector<StandingRow> rows = StandingsOf(*store, month);
  std::vector<StandingRow> before = StandingsOf(*store, PreviousMonth(month));
  rows.insert(rows.end(), before.begin(), before.end());
  LeaguePacket standings{.league = config.league,
                         .kind = PacketKind::kStandings,
                         .from = FormatFtnAddress(config.address),
                         .sequence = sequence,
                         .month = month,
                         .bbs = config.name,
                         .scores = {},
                         .rows = std::move(rows)};
  std::string bytes = FormatLeaguePacket(standings);

  // One file in the outbound, a link to it for each member whose copy is older than these
  // standings (each member's copy is deleted once sent).
  std::string tag = Lower(config.league);
  std::string master = config.outbound + "/." + tag + "_standings_" + std::to_string(sequence);
  RemoveLeftovers(config.outbound, {"." + tag + "_standings_", ".." + tag + "_standings_"});
  bool masterWritten = false;
  for (const FtnAddress& member : config.members) {
    std::string key = "queued-" + FormatFtnAddress(member);
    if (StateNumber(state, key) >= sequence) continue;
    if (!masterWritten) {
      WriteFileAtomically(master, bytes);
      masterWritten = true;
    }
    OutboundNode node = OutboundNodeFor(config.outbound, config.address, member);
    MakeDirectories(node.directory);
    std::string prefix = tag + "_st_" + AddressInName(member) + "_";
    std::string file = node.directory + "/" + prefix + std::to_string(sequence) + ".lst";
    unlink(file.c_str());
    if (link(master.c_str(), file.c_str()) != 0) WriteFileAtomically(file, bytes);
    Flavour flavour = config.deliverHold ? Flavour::kHold : Flavour::kNormal;
    if (!QueueInFlow(node, flavour, {file}, prefix, ".lst")) {
      unlink(file.c_str());
      report.problems.push_back("the mailer kept " + node.BusyFlag() + " busy; the standings for " +
                                FormatFtnAddress(member) + " go at the next toss");
      continue;
    }
    state[key] = std::to_string(sequence);
    report.done.push_back("standings " + std::to_string(sequence) + " queued for " +
                          FormatFtnAddress(member) + " in " + node.FlowFile(flavour));
  }
  if (masterWritten) unlink(master.c_str());
  WriteTable(paths, config, standings, bytes, now, report);
  state["last-toss"] = Decimal(now);
  WriteFileAtomically(paths.state, FormatLeagueState(state));
}

void TossMember(const LeaguePaths& paths, const LeagueConfig& config, int64_t now,
                LeagueReport& report) {
  LeagueState state = ParseLeagueState(ReadWholeFile(paths.state).value_or(""));
  uint64_t have = StateNumber(state, "standings-sequence");
  std::optional<LeaguePacket> newest;
  std::string newestBytes;
  std::vector<std::string> taken;
  for (const std::string& name : InboundFiles(config.inbound, ".lst")) {
    std::string bytes;
    std::optional<LeaguePacket> packet = ReadInboundPacket(paths, config, config.inbound, name,
                                                           PacketKind::kStandings, report, &bytes);
    if (!packet) continue;
    std::string path = config.inbound + "/" + name;
    std::string why;
    std::optional<FtnAddress> from = ParseFtnAddress(packet->from, why);
    if (!from || !SameSystem(*from, config.hub)) {
      Refuse(paths, path, name, "from " + packet->from + ", which is not the hub", report);
      continue;
    }
    if (packet->sequence <= have || (newest && packet->sequence <= newest->sequence)) {
      report.done.push_back("skipped " + name + ": standings " + std::to_string(packet->sequence) +
                            " are not newer than the table's");
    } else {
      newest = std::move(packet);
      newestBytes = std::move(bytes);
    }
    taken.push_back(path);
  }
  if (newest) {
    WriteTable(paths, config, *newest, newestBytes, now, report);
    state["standings-sequence"] = std::to_string(newest->sequence);
  } else {
    report.done.push_back("no new standings from the hub");
  }
  state["last-toss"] = Decimal(now);
  WriteFileAtomically(paths.state, FormatLeagueState(state));
  for (const std::string& path : taken) unlink(path.c_str());
}

}  // namespace

LeagueReport TossLeague(const std::string& doorDirectory, const LeagueConfig& config, int64_t now,
                        const std::string& month) {
  LeaguePaths paths(doorDirectory);
  LeagueLock lock(paths.lock, kLockWaitSeconds);
  RemoveStoppedWrites(paths, config);
  LeagueReport report;
  if (config.role == LeagueRole::kHub)
    TossHub(paths, config, now, month, report);
  else
    TossMember(paths, config, now, report);
  return report;
}
