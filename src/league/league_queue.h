// The door directory's queue of month scores (LEAGUE.QUE) and the league's own state
// (LEAGUE.STA) as bytes. Pure.
//
//   revision 7                  (one more at every score entered)
//   2027-01 120 Ann Example     (month, score, the player's name in UTF-8)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_packet.h"

struct LeagueQueue {
  uint64_t revision = 0;
  std::map<std::string, std::vector<ScoreEntry>> months;
};

// A damaged queue keeps the lines that can be read.
LeagueQueue ParseLeagueQueue(std::string_view bytes);
std::string FormatLeagueQueue(const LeagueQueue& queue);
// The player's month score becomes this one (a player is a name, without regard to case); the
// months before the one before are dropped, as the hub no longer counts them.
void RecordScore(LeagueQueue& queue, const std::string& month, const std::string& name,
                 int64_t score);

// "key value" lines; unreadable lines are skipped.
using LeagueState = std::map<std::string, std::string>;
LeagueState ParseLeagueState(std::string_view bytes);
std::string FormatLeagueState(const LeagueState& state);
uint64_t StateNumber(const LeagueState& state, const std::string& key);
