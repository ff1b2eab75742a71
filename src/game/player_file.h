// The players file PLAYERS.DAT: one 64-byte record a player with the name, the next question and
// the cumulative score. Trivia::FindPlayer, SavePlayer and StoredScore use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The record's fields as the file holds them: text, padded with blanks.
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
constexpr char kPlayersFileName[] = "PLAYERS.DAT";
// Beside the players file: the month (MM-YYYY) whose scores the players file holds.
constexpr char kPlayersMonthFileName[] = "PLAYERS.MON";

std::string EncodePlayerRecord(const PlayerRecord& record);
PlayerRecord DecodePlayerRecord(std::string_view bytes);
