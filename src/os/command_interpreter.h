// The two commands the door gives the DOS command interpreter, done natively and never through a
// shell, so nothing in a configuration line is ever executed. Names are DOS names, resolved by the
// door's file system. Each returns what the command prints, for the local screen only.
#pragma once

#include <string>
#include <string_view>

#include "os/dos_files.h"

// "del NAME": deletes the file; a missing file is no error.
std::string CommandDelete(const DosFileSystem& files, std::string_view name);

struct CopyOutcome {
  std::string printed;  // what the command prints
  bool copied = false;
  // Nothing copied: what went wrong, with the paths and the system's own words, for the sysop.
  std::string failure;
};

// "COPY SOURCE DESTINATION", DOS style: a destination that is a directory receives the file
// under its own name; otherwise the destination is the file to write (or a device written into).
// An empty destination, or one that names the source itself, is refused ("File cannot be copied
// onto itself").
CopyOutcome CommandCopy(const DosFileSystem& files, std::string_view source,
                        std::string_view destination);
