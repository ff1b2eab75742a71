// `kelvar league send`: the queue's month scores in one packet a month for the hub, in the
// outbound and in the hub's flow file.
#pragma once

#include <cstdint>
#include <string>

#include "league/league_config.h"
#include "league/league_report.h"

// now is the time in seconds since 1970; month the month it is in ("2027-01"). Throws
// std::runtime_error when the outbound cannot be written (the queue is kept for the next send).
LeagueReport SendLeagueScores(const std::string& doorDirectory, const LeagueConfig& config,
                              int64_t now);
