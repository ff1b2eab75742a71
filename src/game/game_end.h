// The game end: the caller's score into the top ten, the closing screens, the bulletins copied to
// the BBS, the top-ten offer and the way out of the door.
#pragma once

[[noreturn]] void EndGame();
