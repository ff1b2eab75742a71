// `kelvar --check CONFIGFILE [options] [switches]`: a dry run of the door's start-up as the user
// who runs it, before any caller comes. It reads what the door would read with the door's own
// readers (the configuration file, the drop file and the caller line the door would choose,
// SYSOP.CFG, KELVAR.DAT, the screen files), checks that this user may write everything the door
// writes and that no other live door holds the node, and writes nothing anywhere.
#pragma once

#include <string>
#include <vector>

#include "door/machine.h"
#include "dropfile/command_line.h"

struct SetupCheckLine {
  bool ok = true;
  std::string text;  // what was checked and found; for a problem also what to do
};

// The checks of the set-up the arguments (CONFIGFILE, then the door's options and switches)
// describe, for a door started in workingDirectory on that machine; one line each, in order.
std::vector<SetupCheckLine> CheckSetup(Machine& machine, const std::string& workingDirectory,
                                       const std::vector<std::string>& arguments);
// "ok       …" or "PROBLEM  …".
std::string FormatCheckLine(const SetupCheckLine& line);

// Runs the checks in the process's working directory and prints one line each: 0 when all is
// well, 1 otherwise.
int RunSetupCheck(const std::vector<std::string>& arguments);

// The door directory: the one "--dir" names (made absolute against workingDirectory), else the
// working directory.
std::string DoorDirectoryFor(const DoorOptions& options, const std::string& workingDirectory);
