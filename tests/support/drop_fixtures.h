// Helpers for the drop-file tests: fixture files as bytes and lines, files built from lines, the
// settings of a read, a parser's record of a file, and the changes of a typical visit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/door_context.h"
#include "dropfile/door_sys.h"
#include "dropfile/drop_file.h"
#include "dropfile/userinfo_dat.h"

namespace drop_test {

// The bytes of a file under tests/fixtures.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KELVAR_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of CR LF text, without their line ends.
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::vector<std::string> FixtureLines(const std::string& name) {
  return Lines(Fixture(name));
}

// Lines joined into a file with the given line end after each.
inline std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// A read of the file at path at that time of 21 December 1994 (10:00 unless said).
inline DropFileSettings ReadAt(const std::string& path, int hour = 10, int minute = 0) {
  return DropFileSettings{.path = path, .now = LocalDateTime{1994, 12, 21, hour, minute, 0}};
}

using Parser = DropFileRead (*)(std::string_view, DoorContext, const DropFileSettings&);

// USERINFO.DAT over the DOOR.SYS fixture beside it.
inline DropFileRead ParseUserinfoOverDoorSys(std::string_view bytes, DoorContext ctx,
                                             const DropFileSettings& settings) {
  DropFileRead doorSys = ParseDoorSys(Fixture("dropfiles/door.sys"), ctx, ReadAt("DOOR.SYS"));
  EXPECT_FALSE(doorSys.problem);
  return ParseUserinfoDat(bytes, doorSys.ctx, settings);
}

// The record a parser makes of the bytes (read at 10:00), from a fresh one; the test fails when
// the parser refuses the file.
inline DoorContext Read(Parser parser, const std::string& path, const std::string& bytes) {
  DropFileRead read = parser(bytes, DoorContext{}, ReadAt(path));
  EXPECT_FALSE(read.problem) << read.problem->detail;
  return read.ctx;
}

// A visit of ten minutes that ends at 10:10: the sysop gave five minutes and raised the level by
// one; timeLeft and minutesUsed as the time accounting leaves them.
inline void TenMinuteVisit(DoorContext& ctx) {
  ctx.timeAdjust = -5;
  ctx.securityLevel += 1;
  const int minutesInDoor = 10;
  ctx.timeLeft =
      static_cast<int16_t>(std::max(0, ctx.minutesLeftAtEntry - ctx.timeAdjust - minutesInDoor));
  int used = 610 - ctx.logonMinute;
  ctx.minutesUsed = static_cast<int16_t>(used < 0 ? used + 1440 : used);
}

}  // namespace drop_test
