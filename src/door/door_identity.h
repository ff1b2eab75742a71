// The door's names as the game sets them: the title on the status rows and in the goodbye, the
// version, and the short name the top ten's files are named after.
#pragma once

#include <string>

struct DoorIdentity {
  std::string title;
  std::string version;
  std::string shortName;
};
