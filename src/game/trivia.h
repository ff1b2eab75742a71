// The trivia game of one visit: it holds the door session it plays on and its own working values.
// Its procedures are implemented by concept: start-up and menu (game_main.cpp), playing
// (game_play.cpp), the game end (game_end.cpp), the players file (player_file.cpp), the question
// walk (question_file.cpp), the top ten (top_ten.cpp) and the InterBBS league (league_scores.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "door/door.h"
#include "game/game_state.h"
#include "game/question_file.h"
#include "game/top_ten.h"

class Trivia {
 public:
  // The game gives the session its account of the game's labelled steps.
  explicit Trivia(Door& session);

  Door& door;
  GameState state;

  // Names the door, starts it up, and runs title, menu, games and the game end; returns once the
  // caller has left the door through the game end (every other end of the visit ends the
  // process where it happens).
  void Run();

  // A game: from the main menu's "1" until the caller presses Q (back to the menu: false) or E
  // (the game end: true, the door has been left).
  bool PlayGame();
  // The caller's score into the top ten, the closing screens, the bulletins copied to the BBS, the
  // top-ten offer and the way out of the door (left when it returns).
  void EndGame();

  // Looks the caller up and sets score, currentQuestion and the record values of the state (1 and 0
  // for a new player).
  void FindPlayer();
  // Writes the caller's record: in place when the caller has one, else appended, with the slot
  // found again under the file's lock so that nodes saving at once never overwrite each other.
  void SavePlayer();
  // The caller's stored score; nothing when the caller has no record.
  std::optional<int32_t> StoredScore();

  // Loads the question numbered currentQuestion; when there is none, starts the walk again at 1.
  QuestionLookup LoadCurrentQuestion();
  // Moves currentQuestion to the next number and loads it; after the last question the walk starts
  // again at 1.
  QuestionLookup AdvanceQuestion();

  // Reads the data file, creating it when missing and recreating it when damaged (under 10 bytes).
  TopTenList LoadTopTen();
  // Writes the data file and both bulletins; the three change together or not at all.
  void WriteTopTenFiles(const TopTenList& list);
  // Enters the caller's score (fullName) and rewrites the three files, all under one lock.
  void UpdateTopTen(int32_t score);
  // Rewrites the three files with the list unchanged (a fresh "Last updated" line).
  void RewriteTopTen();
  // Shows the plain bulletin the data file names, after asking the caller when askFirst is true;
  // a damaged data file is deleted and the caller told that there is no list.
  void ShowTopTen(bool askFirst);
  // Asks a "[Y/n]" question on row 11 and takes one key: false when the caller answers N.
  bool WantsToSee(std::string_view question);

  // With LEAGUE.CFG in the door directory: the caller's month score into the league's queue.
  void EnterLeagueScore(int32_t score);
  // With LEAGUE.CFG and a table: the league's standings offered to the caller.
  void ShowLeagueStandings();
};
