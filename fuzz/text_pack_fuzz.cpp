// Any bytes as a pack in the question text form, and as a pack of the format told from them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pack_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckPack(ReadTextPack(bytes));
  CheckPack(ReadPack(bytes, PackFormat::kUnknown));
  return 0;
}
