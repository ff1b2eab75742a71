#include "league/league_send.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/text_helpers.h"
#include "league/league_files.h"
#include "league/league_flow.h"
#include "league/league_packet.h"
#include "league/league_queue.h"
#include "league/outbound_names.h"
#include "os/file_lock.h"

namespace {

constexpr int kLockWaitSeconds = 120;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

LeagueReport SendLeagueScores(const std::string& doorDirectory, const LeagueConfig& config,
                              int64_t now) {
  LeaguePaths paths(doorDirectory);
  LeagueLock lock(paths.lock, kLockWaitSeconds);
  RemoveStoppedWrites(paths, config);
  LeagueReport report;
  LeagueQueue queue;
  {
    FileLock queueLock(paths.queueLock, [] { usleep(100000); });
    queue = ParseLeagueQueue(ReadWholeFile(paths.queue).value_or(""));
  }
  LeagueState state = ParseLeagueState(ReadWholeFile(paths.state).value_or(""));
  if (queue.months.empty() || queue.revision <= StateNumber(state, "sent-revision")) {
    report.done.push_back("nothing new to send: the hub has every score of the queue");
    return report;
  }

  // The sequence numbers are taken before any packet exists, so a packet is never made twice
  // under one number, whatever point a send is stopped at. They count from the clock up: a board
  // whose LEAGUE.STA was lost still numbers its packets above those the hub has taken.
  uint64_t first = std::max<uint64_t>(
      {StateNumber(state, "next-sequence"), static_cast<uint64_t>(std::max<int64_t>(now, 0)), 1});
  state["next-sequence"] = std::to_string(first + queue.months.size());
  WriteFileAtomically(paths.state, FormatLeagueState(state));

  OutboundNode node = OutboundNodeFor(config.outbound, config.address, config.hub);
  MakeDirectories(node.directory);
  std::string prefix = Lower(config.league) + "_" + AddressInName(config.address) + "_";
  std::vector<std::string> files;
  uint64_t sequence = first;
  size_t scores = 0;
  for (const auto& [month, entries] : queue.months) {
    LeaguePacket packet{.league = config.league,
                        .kind = PacketKind::kScores,
                        .from = FormatFtnAddress(config.address),
                        .sequence = sequence,
                        .month = month,
                        .bbs = config.name,
                        .scores = entries,
                        .rows = {}};
    std::string file = node.directory + "/" + prefix + std::to_string(sequence) + ".lsc";
    WriteFileAtomically(file, FormatLeaguePacket(packet));
    files.push_back(file);
    scores += entries.size();
    report.done.push_back("queued " + file + ": " +
                          Decimal(static_cast<long long>(entries.size())) + " scores of " + month +
                          ", sequence " + std::to_string(sequence));
    ++sequence;
  }
  if (!QueueInFlow(node, Flavour::kNormal, files, prefix, ".lsc"))
    throw std::runtime_error("the mailer kept " + node.BusyFlag() + " for " +
                             Decimal(kBusyWaitSeconds) +
                             " seconds; the scores stay queued for the next send");
  report.done.push_back("listed in " + node.FlowFile(Flavour::kNormal) + " for the hub " +
                        FormatFtnAddress(config.hub));
  state["sent-revision"] = std::to_string(queue.revision);
  state["last-send"] = Decimal(now);
  state["last-send-scores"] = Decimal(static_cast<long long>(scores));
  WriteFileAtomically(paths.state, FormatLeagueState(state));
  return report;
}
