// The program's entry into the game: names the door, starts it up, and runs title, menu, games
// and the game end.
#pragma once

void RunKelvarTrivia();
