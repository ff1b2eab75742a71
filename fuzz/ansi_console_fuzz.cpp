// Any bytes into the console device, whole and then in pieces of the lengths the input gives, in
// a text area the input picks. The cursor must stay on the screen and the text area valid after
// every write, and the pieces must leave the same screen as the whole stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "game/program_state.h"
#include "platform/ansi_console.h"
#include "platform/text_screen.h"

namespace {

// Cursor saved at home and plain colours: the interpreter as a fresh process has it.
constexpr std::string_view kFreshStart = "\x1b[s\x1b[0m";

void Start(int top, int bottom) {
  ResetProgramState();
  ScreenSetTextArea(top, bottom);
  ConsoleWrite(kFreshStart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  int top = input.ConsumeIntegralInRange(0, 26);
  int bottom = input.ConsumeIntegralInRange(0, 26);
  std::vector<size_t> splits;
  for (int i = input.ConsumeIntegralInRange(0, 16); i > 0; --i)
    splits.push_back(input.ConsumeIntegralInRange<size_t>(0, 64));
  std::string stream = input.ConsumeRemainingBytesAsString();

  Start(top, bottom);
  ConsoleWrite(stream);
  FuzzCheckScreen();
  TextScreen whole = localScreen;

  Start(top, bottom);
  std::string_view rest = stream;
  for (size_t i = 0; !rest.empty(); ++i) {
    size_t length = splits.empty() ? 1 : splits[i % splits.size()];
    if (length == 0) {
      ConsoleWrite({});
      length = 1;
    }
    std::string_view piece = rest.substr(0, length);
    rest.remove_prefix(piece.size());
    ConsoleWrite(piece);
    FuzzCheckScreen();
  }
  FuzzCheck(localScreen == whole, "the stream in pieces leaves another screen than the whole");
  return 0;
}
