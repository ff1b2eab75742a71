// The rules of DOS names, without touching any file: "\" and "/" separate components, and a drive
// letter "X:" names a directory of the machine (the drive roots are given; an unset drive is "/").
// Matching the components against what exists is the file services' part (os/dos_files).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The directory each drive letter A-Z stands for; an empty entry is "/".
using DriveRoots = std::array<std::string, 26>;

struct DosName {
  // "" for a name relative to the door directory, else the directory it starts in: "/" or the
  // drive's root as given (a relative root is relative to the door directory).
  std::string root;
  std::vector<std::string> components;  // in order, empty components dropped
  bool trailingSeparator = false;
};

DosName SplitDosName(std::string_view dosName, const DriveRoots& drives);
