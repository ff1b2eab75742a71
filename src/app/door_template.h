// The door-directory template that comes with an installed door (share/kelvar/door: the screen
// files, SYSOP.CFG, KELVAR.DAT and the bulletin folder SYSOP.CFG names), and laying a new door
// directory out from it.
#pragma once

#include <string>

#include "app/bbs_setups.h"

// Copies the template into dir (made when missing), never replacing anything already there, and
// prints what it did and the sysop's next steps. With a BBS it also writes that BBS's DOOR.CFG
// (unless one is there) and prints the entry to paste into the BBS. Returns the exit code: 0 when
// every file is in place, 1 otherwise (with the reason on standard error).
int LayOutDoorDirectory(const std::string& dir, const BbsSetup* bbs = nullptr);

// The running program's own path ("kelvar" when it cannot be read).
std::string ProgramPath();
// The sysop's guide installed beside the program (share/doc/kelvar/SYSOP.md), "" when there is
// none.
std::string InstalledGuide();
