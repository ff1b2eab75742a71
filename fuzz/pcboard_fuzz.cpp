// Any bytes as PCBOARD.SYS or USERS.SYS: the first byte picks the kind, the rest is the drop file.
// The same bytes also serve as the caller's record of the PCBoard users file, as PCBOARD.DAT and,
// for USERS.SYS, as the PCBOARD.SYS beside it. Each record taken is written back, in its own
// length.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dropfile/pcboard.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

// PCBOARD.DAT of 119 lines; line 29 is the users file.
std::string PcboardDat() {
  std::string dat;
  for (int line = 1; line <= 119; ++line)
    dat += (line == 29 ? "USERS" : "LINE") + std::string("\r\n");
  return dat;
}

// The users-file step and the write-back of the users file and PCBOARD.SYS.
DoorContext UsersFileAndPcboardSys(std::string_view bytes, DoorContext ctx) {
  ParsePcboardDat(bytes, ctx);  // the bytes as PCBOARD.DAT too
  DropFileRead dat = ParsePcboardDat(PcboardDat(), ctx);
  Check(!dat.problem && dat.ctx.usersFilePath == "USERS", "PCBOARD.DAT names the users file");
  ctx = ParseUsersFileRecord(bytes, dat.ctx);
  Check(FormatUsersFileRecord(ctx).size() == kUsersFileRecordLength,
        "the users-file record goes back in its length");
  Check(FormatPcboardSys(ctx).size() == kPcboardSysLength, "PCBOARD.SYS goes back in its length");
  return ctx;
}

void PcboardSys(std::string_view bytes, const DropFileSettings& settings) {
  DropFileRead read = ParsePcboardSys(bytes, DoorContext{}, settings);
  if (read.problem) return;
  UsersFileAndPcboardSys(bytes, read.ctx);
}

void UsersSys(std::string_view bytes, const DropFileSettings& settings) {
  DropFileRead call = ParsePcboardSysBesideUsersSys(bytes, DoorContext{}, settings);
  if (call.problem) return;
  DropFileRead read = ParseUsersSys(bytes, UsersFileAndPcboardSys(bytes, call.ctx), settings);
  if (read.problem) return;
  Check(FormatUsersSys(read.ctx, settings.now).size() == UsersSysLength(read.ctx.usersSysVersion),
        "USERS.SYS goes back in its version's length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  LocalDateTime now{1994, 12, 21, 10, 0, 0};
  if (data[0] % 2 == 0)
    PcboardSys(bytes, {.path = "PCBOARD.SYS", .now = now});
  else
    UsersSys(bytes, {.path = "USERS.SYS", .now = now});
  return 0;
}
