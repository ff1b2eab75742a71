// The league's packets: a member's month scores for the hub, and the hub's standings for the
// members (which a member also keeps as its table). Text in UTF-8, LF-ended lines:
//
//   KELVAR LEAGUE 1
//   league KTL
//   kind scores                      (or standings)
//   from 21:1/101@fsxnet
//   sequence 12
//   month 2027-01
//   bbs The Loopback BBS
//   count 2
//   score 120 Ann Example            (scores: the score, then the player's name)
//   row 2027-01 120 21:1/101@fsxnet<TAB>The Loopback BBS<TAB>Ann Example   (standings)
//   end 89abcdef                     (CRC-32 of every byte before this line)
//
// A standings packet holds the rows of its month and of the month before, so that a member that
// was offline at a month's turn still gets last month's final table. Pure: bytes in, packet out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kLeaguePacketVersion = 1;
// Larger packets are refused before they are read: 200,000 rows of the longest names.
constexpr size_t kMaxLeaguePacketBytes = 64u << 20;
constexpr size_t kMaxLeaguePacketRows = 200000;
// Names and board names are cut to this many bytes (at a character's start) when a packet is
// made, and refused when longer in one that arrives.
constexpr size_t kMaxLeagueNameBytes = 60;

enum class PacketKind { kScores, kStandings };

struct ScoreEntry {
  int64_t score = 0;
  std::string name;  // UTF-8
  bool operator==(const ScoreEntry&) const = default;
};

struct StandingRow {
  std::string month;  // "2027-01"
  int64_t score = 0;
  std::string address;  // the player's board
  std::string bbs;
  std::string name;
  bool operator==(const StandingRow&) const = default;
};

struct LeaguePacket {
  int version = kLeaguePacketVersion;
  std::string league;
  PacketKind kind = PacketKind::kScores;
  std::string from;  // the sender's address as text
  uint64_t sequence = 0;
  std::string month;
  std::string bbs;                 // the sender's board name
  std::vector<ScoreEntry> scores;  // kScores
  std::vector<StandingRow> rows;   // kStandings
  bool operator==(const LeaguePacket&) const = default;
};

uint32_t Crc32(std::string_view bytes);
// "2027-01" for a year and month; true when text is one.
std::string MonthText(int year, int month);
bool ValidMonth(std::string_view text);
// The month before ("2027-01" -> "2026-12").
std::string PreviousMonth(std::string_view month);
// A name made fit to travel: control characters become blanks, malformed UTF-8 is taken as the
// PC character set, and it is cut to kMaxLeagueNameBytes.
std::string TravellingName(std::string_view name);

std::string FormatLeaguePacket(const LeaguePacket& packet);
// The packet, or nothing with why naming the fault ("cut short", "bad checksum", "version 2 is
// newer than this door's", ...).
std::optional<LeaguePacket> ParseLeaguePacket(std::string_view bytes, std::string& why);
