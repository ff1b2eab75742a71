// The door-directory template that comes with an installed door (share/kelvar/door: the screen
// files, SYSOP.CFG, KELVAR.DAT and the bulletin folder SYSOP.CFG names), and laying a new door
// directory out from it.
#pragma once

#include <string>

// Copies the template into dir (made when missing), never replacing anything already there, and
// prints what it did and the sysop's next steps. Returns the exit code: 0 when every file of the
// template is in place, 1 otherwise (with the reason on standard error).
int LayOutDoorDirectory(const std::string& dir);
