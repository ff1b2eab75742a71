// What every drop-file reader shares: the settings it is given besides the file's bytes, the
// problem that makes a file unusable, and the result. Readers and writers are pure: bytes in,
// record out (or record in, bytes out); start-up and the exit sequence do the file work.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/local_date_time.h"
#include "dropfile/door_context.h"

// No BBS writes a drop file, or a door's configuration file, anywhere near this size: a larger
// file is refused, never taken into memory whole.
constexpr size_t kLargestDropFile = 64 * 1024;
constexpr std::string_view kLargestDropFileText = "64 KiB";

struct DropFileSettings {
  std::string path;    // the drop file's path as the door resolves it (for DORINFOn's digit)
  LocalDateTime now;   // the date and time of the read, for what the file does not give
  std::string name{};  // the file as the sysop wrote its name, for messages; "" to name it by path
  const std::string& Named() const { return name.empty() ? path : name; }
};

// Why a drop file cannot be used: the error number of the error-trap table and what the sysop is
// told (for example 62, "DOOR.SYS has 3 lines; the caller's minutes left are on line 19").
struct DropFileProblem {
  int errorNumber = 0;
  std::string detail;
};

// A reader's result: the record with the file's fields filled in, or the problem.
struct DropFileRead {
  DoorContext ctx;
  std::optional<DropFileProblem> problem;
};
