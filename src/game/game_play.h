// A game: the question screen and its keys, judging and scoring, from the main menu's "1" until
// the caller presses Q (back to the menu) or E (the game end, which does not return).
#pragma once

void PlayGame();
