// Any bytes as a DOOR.SYS, CALLINFO.BBS, DORINFO1.DEF, SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS or
// TRIBBS.SYS: the first byte picks the format, the rest is the file. Each is read and, where the
// format is written back and the file was taken, written again; what goes back has the format's
// number of lines (DOOR.SYS as many as it came with).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/gtuser_bbs.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/tribbs_sys.h"
#include "dropfile/userinfo_dat.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

size_t LineCount(const std::string& bytes) {
  return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

DropFileSettings SettingsFor(const char* path) {
  return DropFileSettings{.path = path, .now = LocalDateTime{1994, 12, 21, 10, 0, 0}};
}

void DoorSys(std::string_view bytes) {
  DropFileRead read = ParseDoorSys(bytes, DoorContext{}, SettingsFor("DOOR.SYS"));
  if (read.problem) return;
  Check(LineCount(FormatDoorSys(read.ctx)) == static_cast<size_t>(read.ctx.dropFileLines),
        "DOOR.SYS goes back as long as it came");
}

void CallinfoBbs(std::string_view bytes) {
  DropFileRead read = ParseCallinfoBbs(bytes, DoorContext{}, SettingsFor("CALLINFO.BBS"));
  if (read.problem) return;
  Check(LineCount(FormatCallinfoBbs(read.ctx)) == 36, "CALLINFO.BBS goes back with 36 lines");
}

void DorinfoDef(std::string_view bytes) {
  DropFileRead read = ParseDorinfoDef(bytes, DoorContext{}, SettingsFor("DORINFO1.DEF"));
  if (read.problem) return;
  size_t lines = LineCount(FormatDorinfoDef(read.ctx));
  Check(lines == 12 || lines == 13, "DORINFO1.DEF goes back with 12 or 13 lines");
}

void SfdoorsDat(std::string_view bytes) {
  DropFileRead read = ParseSfdoorsDat(bytes, DoorContext{}, SettingsFor("SFDOORS.DAT"));
  if (read.problem) return;
  size_t lines = LineCount(FormatSfdoorsDat(read.ctx));
  Check(lines == 32 || lines == 33, "SFDOORS.DAT goes back with 32 or 33 lines");
}

// USERINFO.DAT is read over a DOOR.SYS beside it: the same bytes serve as both.
void UserinfoDat(std::string_view bytes) {
  DropFileRead doorSys = ParseDoorSys(bytes, DoorContext{}, SettingsFor("DOOR.SYS"));
  if (doorSys.problem) return;
  DropFileRead read = ParseUserinfoDat(bytes, doorSys.ctx, SettingsFor("USERINFO.DAT"));
  if (read.problem) return;
  Check(LineCount(FormatUserinfoDat(read.ctx)) == 19, "USERINFO.DAT goes back with 19 lines");
}

void GtuserBbs(std::string_view bytes) {
  ParseGtuserBbs(bytes, DoorContext{}, SettingsFor("GTUSER.BBS"));
}

void TribbsSys(std::string_view bytes) {
  DropFileRead read = ParseTribbsSys(bytes, DoorContext{}, SettingsFor("TRIBBS.SYS"));
  if (read.problem) return;
  Check(LineCount(FormatTribbsSys(read.ctx)) == 18, "TRIBBS.SYS goes back with 18 lines");
}

constexpr void (*kFormats[])(std::string_view) = {DoorSys,     CallinfoBbs, DorinfoDef, SfdoorsDat,
                                                  UserinfoDat, GtuserBbs,   TribbsSys};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  kFormats[data[0] % std::size(kFormats)](bytes);
  return 0;
}
