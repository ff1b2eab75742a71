// LEAGUE.CFG, the door directory's switch for the league: "key = value" lines, "#" starts a
// comment. Pure: the file's bytes in, the settings (or every line that is wrong) out; whether the
// folders exist is the file work's to check (league_files).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"

enum class LeagueRole { kMember, kHub };

struct LeagueConfig {
  std::string league;  // the tag, upper case
  FtnAddress address;
  std::string name;  // this board's name, UTF-8
  FtnAddress hub;
  LeagueRole role = LeagueRole::kMember;
  std::vector<FtnAddress> members;  // the hub's
  bool deliverHold = true;          // the hub's: hold flow files, else normal ones
  std::string outbound;
  std::string inbound;
  std::string bulletins;  // empty: the bulletins stay in the door directory
  // The line each folder was named on, for the file work's refusals.
  int outboundLine = 0;
  int inboundLine = 0;
  int bulletinsLine = 0;
};

// The settings, or nothing with one message a problem ("line 3: ...").
std::optional<LeagueConfig> ParseLeagueConfig(std::string_view bytes,
                                              std::vector<std::string>& problems);
