// The game's working values for one visit.
#pragma once

#include <cstdint>
#include <string>

struct GameState {
  // The question on screen.
  int currentQuestion = 0;
  std::string question;
  std::string answerA;
  std::string answerB;
  std::string answerC;
  std::string answerD;
  std::string correctLetter;
  // The caller's score; scoreLoaded once the players file has been looked up this visit.
  int32_t score = 0;
  bool scoreLoaded = false;
  // The caller's players-file record.
  bool playerFound = false;
  long playerSlot = 0;
  std::string storedName;
  std::string spare1;
  std::string spare2;
  std::string spare3;
  std::string spare4;
};
