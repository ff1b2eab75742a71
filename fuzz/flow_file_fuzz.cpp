// Any bytes as a flow file the mailer or another program left in the outbound. The lines read
// are written back to a file that reads as the same lines, so queuing a league packet in it keeps
// every line that was there.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "league/outbound_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<FlowLine> lines = ParseFlowFile(bytes);
  std::vector<FlowLine> again = ParseFlowFile(FormatFlowFile(lines));
  FuzzCheck(again.size() == lines.size(), "a flow file written back has other lines");
  for (size_t i = 0; i < lines.size() && i < again.size(); ++i)
    FuzzCheck(again[i].mark == lines[i].mark && again[i].path == lines[i].path,
              "a flow file line written back reads otherwise");
  return 0;
}
