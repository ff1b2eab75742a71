// What a league command did, for the sysop: lines for standard output, and the problems that
// also go to standard error, the system log and TESSEL.ERR.
#pragma once

#include <string>
#include <vector>

struct LeagueReport {
  std::vector<std::string> done;
  std::vector<std::string> problems;
};
