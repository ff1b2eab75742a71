// Helpers for drop-file tests: the fixture drop files as lines, files built from lines, and the
// changes of a typical visit.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dropfile/door_context.h"
#include "support/door_test.h"

// The bytes of a file under tests/fixtures/dropfiles.
inline std::string DropFixture(const std::string& name) {
  std::ifstream in(FixturePath("dropfiles/" + name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of CR LF text, without their line ends.
inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::vector<std::string> DropFixtureLines(const std::string& name) {
  return SplitLines(DropFixture(name));
}

// Lines joined into a file with the given line end after each.
inline std::string JoinLines(const std::vector<std::string>& lines,
                             const std::string& end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// A visit of ten minutes that ends at 10:10: the sysop gave five minutes and raised the level by
// one; timeLeft and minutesUsed as the time accounting leaves them.
inline void TenMinuteVisit(DoorContext& door) {
  door.timeAdjust = -5;
  door.securityLevel += 1;
  door.minutesInDoor = 10;
  door.timeLeft = static_cast<int16_t>(
      std::max(0, door.minutesLeftAtEntry - door.timeAdjust - door.minutesInDoor));
  int used = 610 - door.logonMinute;
  door.minutesUsed = static_cast<int16_t>(used < 0 ? used + 1440 : used);
}
