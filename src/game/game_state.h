// The game's working values for one visit.
#pragma once

#include <string>

struct GameState {
  // The question on screen.
  std::string currentQuestion;
  std::string question;
  std::string answerA;
  std::string answerB;
  std::string answerC;
  std::string answerD;
  std::string correctLetter;
  // The caller's score, decimal text.
  std::string score;
  // The caller's players-file record.
  std::string playerFound;
  long playerSlot = 0;
  std::string storedName;
  std::string spare1;
  std::string spare2;
  std::string spare3;
  std::string spare4;
};

extern GameState game;
// Line 1 of the top-ten data file after each load: the plain bulletin's name.
extern std::string topTenBulletin;
