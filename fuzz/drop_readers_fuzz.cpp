// Any bytes as a DOOR.SYS, CALLINFO.BBS, DORINFO1.DEF, SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS or
// TRIBBS.SYS: the first byte picks the format, the rest is the file. Each is read and, where the
// format is written back, written again.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "fuzz_support.h"
#include "platform/dos_files.h"

namespace {

// USERINFO.DAT is read with a DOOR.SYS beside it: the same bytes serve as both.
void ReadWriteUserinfo() {
  std::string bytes = ReadFileBytes(door.dropFilePath);
  std::string doorSys = door.dropFilePath.substr(0, door.dropFilePath.size() - 12) + "DOOR.SYS";
  TextFileWriter beside(doorSys, TextFileWriter::Mode::Replace);
  beside.Write(bytes);
  beside.Close();
  ReadUserinfoDat();
  WriteUserinfoDat();
}

struct Format {
  const char* fileName;
  void (*run)();
};

const Format kFormats[] = {
    {"DOOR.SYS",
     [] {
       ReadDoorSys();
       WriteDoorSys();
     }},
    {"CALLINFO.BBS",
     [] {
       ReadCallinfoBbs();
       WriteCallinfoBbs();
     }},
    {"DORINFO1.DEF",
     [] {
       ReadDorinfoDef();
       WriteDorinfoDef();
     }},
    {"SFDOORS.DAT",
     [] {
       ReadSfdoorsDat();
       WriteSfdoorsDat();
     }},
    {"USERINFO.DAT", ReadWriteUserinfo},
    {"GTUSER.BBS", ReadGtuserBbs},
    {"TRIBBS.SYS",
     [] {
       ReadTribbsSys();
       WriteTribbsSys();
     }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Format& format = kFormats[data[0] % std::size(kFormats)];
  FuzzReader(data + 1, size - 1, format.fileName, format.run);
  return 0;
}
