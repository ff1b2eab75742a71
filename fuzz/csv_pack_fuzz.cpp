// Any bytes as a CSV pack.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pack_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckPack(ReadCsvPack(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
