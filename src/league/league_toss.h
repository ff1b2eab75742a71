// `kelvar league toss`. On the hub: the members' score packets from the secure inbound merged
// into its store, and the standings queued for every member. On a member: the hub's newest
// standings taken as the board's table. Both write the table, the bulletins and what the door
// shows; a packet that cannot be taken goes to bad/ with a problem in the report.
#pragma once

#include <cstdint>
#include <string>

#include "league/league_config.h"
#include "league/league_report.h"

// now is the time in seconds since 1970, month the month it is in. Throws std::runtime_error
// when the league's own files cannot be read or written (nothing is then taken from the inbound).
LeagueReport TossLeague(const std::string& doorDirectory, const LeagueConfig& config, int64_t now,
                        const std::string& month);
