// The league's files in the door directory and the file work around the pure pieces: the
// configuration with its folders checked, the score queue the door adds to, the table the door
// shows, the busy flag of a node in the mailer's outbound, and writing a file whole.
//
//   LEAGUE.CFG  the configuration (the league is off without it)
//   LEAGUE.QUE  the month scores of this board's callers, LEAGUE.QLK its lock
//   LEAGUE.LCK  held by every send and toss, so two never run at once
//   LEAGUE.STA  sequence numbers, the last send and toss
//   LEAGUE.HUB  the hub's store of its members' scores
//   LEAGUE.TBL  the standings the door shows (the hub's last standings packet)
//   LEAGUE.WIN  last month's final table
//   LEAGUE.BLT, LEAGUEG.BLT, LEAGUEW.BLT, LEAGUEWG.BLT  the bulletins, plain and ANSI
//   bad/        packets refused by a toss
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "league/league_config.h"
#include "league/league_packet.h"
#include "os/unique_fd.h"

struct LeaguePaths {
  explicit LeaguePaths(const std::string& doorDirectory);
  std::string config, queue, queueLock, lock, state, hub, table, winners;
  std::string bulletin, ansiBulletin, winnersBulletin, ansiWinnersBulletin;
  std::string bad;
};

// True when the door directory holds a LEAGUE.CFG.
bool LeagueEnabled(const std::string& doorDirectory);
// The configuration, its folders checked; nothing with the problems, one a line.
std::optional<LeagueConfig> LoadLeagueConfig(const std::string& doorDirectory,
                                             std::vector<std::string>& problems);

// Enters a caller's month score in the queue (locked; the queue is replaced whole). Does nothing
// without LEAGUE.CFG. The pause runs while another node holds the queue's lock.
void RecordLeagueScore(const std::string& doorDirectory, const std::string& month,
                       const std::string& name, int64_t score, const std::function<void()>& pause);

// The table the door shows, when there is one that reads.
std::optional<LeaguePacket> ReadLeagueTable(const std::string& doorDirectory);

// A whole file's bytes; nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes the bytes to a temporary file beside the path and renames it over it; throws
// std::runtime_error saying what failed.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// Makes the directory and those above it; throws std::runtime_error.
void MakeDirectories(const std::string& path);

// The busy flag of a node in the outbound (FTS-5005's .bsy), held for one scope: created
// with this process's id in it, at once. A flag whose process is gone is stale and taken over.
// Waits up to waitSeconds for a mailer that holds it.
class BusyFlag {
 public:
  BusyFlag(std::string path, int waitSeconds);
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  bool Held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
};

// The busy flag's first copy, named after its process: ".kelvar-bsy-1234".
constexpr char kBusyTempPrefix[] = ".kelvar-bsy-";

// Removes what a command stopped midway left in the directory: the files whose names start with
// one of the prefixes (a busy flag's first copy only when its process is gone).
void RemoveLeftovers(const std::string& directory, const std::vector<std::string>& prefixes);

// Removes the temporary copies that a send or toss stopped midway left of the league's own files
// (the door's queue is not one: a door may be writing it).
void RemoveStoppedWrites(const LeaguePaths& paths, const LeagueConfig& config);

// Waits for the league's lock file (another send or toss holds it) for up to waitSeconds; throws
// std::runtime_error when it stays held.
class LeagueLock {
 public:
  LeagueLock(const std::string& path, int waitSeconds);
  LeagueLock(const LeagueLock&) = delete;
  LeagueLock& operator=(const LeagueLock&) = delete;

 private:
  UniqueFd fd_;
};
