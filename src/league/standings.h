// The hub's merge of its members' month scores into one standings table. A player is a name at a
// board; a member's month is replaced whole by a newer packet of that month (a higher sequence
// number), so a packet sent twice, replayed or arriving after a newer one changes nothing. Pure.
//
// The hub's store (LEAGUE.HUB) as bytes:
//   member 21:1/101@fsxnet<TAB>12<TAB>1767225600<TAB>The Loopback BBS   (last sequence, its time)
//   month 21:1/101@fsxnet 2027-01 12
//   s 120 Ann Example
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_packet.h"

struct MemberMonth {
  uint64_t sequence = 0;
  std::vector<ScoreEntry> scores;
};

struct MemberRecord {
  std::string bbs;
  uint64_t lastSequence = 0;   // the newest packet taken
  int64_t lastPacketTime = 0;  // when it was tossed (seconds since 1970)
  std::map<std::string, MemberMonth> months;
};

struct HubStore {
  std::map<std::string, MemberRecord> members;  // by address
  bool operator==(const HubStore&) const = default;
};
inline bool operator==(const MemberMonth& a, const MemberMonth& b) {
  return a.sequence == b.sequence && a.scores == b.scores;
}
inline bool operator==(const MemberRecord& a, const MemberRecord& b) {
  return a.bbs == b.bbs && a.lastSequence == b.lastSequence &&
         a.lastPacketTime == b.lastPacketTime && a.months == b.months;
}

// Takes a scores packet from the member at address (its canonical text); false when the hub
// already holds that month from this packet or a newer one.
bool ApplyScores(HubStore& store, const std::string& address, LeaguePacket packet, int64_t now);
// Drops every month before keepFrom.
void PruneMonths(HubStore& store, const std::string& keepFrom);
// The month's rows, best score first (then name, then board).
std::vector<StandingRow> StandingsOf(const HubStore& store, const std::string& month);
// Orders rows of one month as StandingsOf does.
void SortStandings(std::vector<StandingRow>& rows);
// The rank of each row of a sorted month: equal scores share a rank ("1, 2, 2, 4").
std::vector<size_t> Ranks(const std::vector<StandingRow>& rows);

std::string FormatHubStore(const HubStore& store);
// Nothing when the store is damaged (the hub then refuses to toss rather than lose it).
std::optional<HubStore> ParseHubStore(std::string_view bytes, std::string& why);
