#pragma once

#include <string>

// The drop file as the sysop named it, for reports: where ("DOOR.CFG line 1", "--dropfile") and
// the text written there (the record's dropFilePath is that path as the door resolves it).
struct DropFileNaming {
  std::string where;
  std::string asWritten;
};
