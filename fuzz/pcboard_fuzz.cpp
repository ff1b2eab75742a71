// Any bytes as PCBOARD.SYS or USERS.SYS: the first byte picks the kind, the rest is the drop file.
// The same bytes also serve as the PCBoard users file and, for USERS.SYS, as the PCBOARD.SYS
// beside it; PCBOARD.DAT names the users file. Each is read and written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "fuzz_support.h"
#include "platform/dos_files.h"

namespace {

void WriteBeside(const std::string& name, const std::string& bytes) {
  ReplaceFileContents(DosPath(name), bytes);
}

// PCBOARD.DAT of 119 lines; line 29 is the users file.
void WritePcboardDat() {
  std::string dat;
  for (int line = 1; line <= 119; ++line)
    dat += (line == 29 ? "USERS" : "LINE") + std::string("\r\n");
  WriteBeside("PCBOARD.DAT", dat);
}

void ReadWritePcboardSys() {
  WriteBeside("USERS", ReadFileBytes(door.dropFilePath));
  WritePcboardDat();
  ReadPcboardSys();
  WritePcboardSys();
}

void ReadWriteUsersSys() {
  std::string bytes = ReadFileBytes(door.dropFilePath);
  WriteBeside("PCBOARD.SYS", bytes);
  WriteBeside("USERS", bytes);
  WritePcboardDat();
  ReadUsersSys();
  WriteUsersSys();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    FuzzReader(data + 1, size - 1, "PCBOARD.SYS", ReadWritePcboardSys);
  } else {
    FuzzReader(data + 1, size - 1, "USERS.SYS", ReadWriteUsersSys);
  }
  return 0;
}
