// The players file PLAYERS.DAT: one 64-byte record a player with the name, the next question and
// the cumulative score.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct PlayerRecord {
  std::string name;            // 30
  std::string questionNumber;  // 3
  std::string spare1;          // 3 each
  std::string spare2;
  std::string spare3;
  std::string spare4;
  std::string score;       // 9
  std::string lastPlayed;  // 10, MM-DD-YYYY
};

constexpr size_t kPlayerRecordLength = 64;
extern const char kPlayersFileName[];
// Beside the players file: the month (MM-YYYY) whose scores the players file holds.
extern const char kPlayersMonthFileName[];

std::string EncodePlayerRecord(const PlayerRecord& record);
PlayerRecord DecodePlayerRecord(std::string_view bytes);

// Looks the caller up and sets score, currentQuestion and the record values of the game state
// ("1" and "0" for a new player).
void FindPlayer();
// Writes the caller's record: in place when the caller has one, else appended, with the slot
// found again under the file's lock so that nodes saving at once never overwrite each other.
void SavePlayer();
// The caller's stored score, or false when the caller has no record (or there is no players
// file); a players file that cannot be read throws DosError.
bool StoredScore(std::string& score);
