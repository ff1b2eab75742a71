// Any bytes into the console device, whole and then in pieces of the lengths the input gives, in
// a text area the input picks. The cursor must stay on the screen and the text area valid after
// every write, and the pieces must leave the same screen as the whole stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_console.h"
#include "core/text_screen.h"
#include "fuzz_support.h"

namespace {

// Cursor saved at home and plain colours: the interpreter as a fresh session has it.
constexpr std::string_view kFreshStart = "\x1b[s\x1b[0m";

struct Console {
  TextScreen screen;
  AnsiConsole console;

  Console(int top, int bottom) {
    screen.SetTextArea(top, bottom);
    console.Write(screen, kFreshStart);
  }
  void Write(std::string_view bytes) {
    console.Write(screen, bytes);
    const TextScreen& s = screen;
    FuzzCheck(s.cursorRow >= 1 && s.cursorRow <= TextScreen::kRows && s.cursorCol >= 1 &&
                  s.cursorCol <= TextScreen::kCols,
              "the cursor is off the screen");
    FuzzCheck(s.areaTop >= 1 && s.areaTop <= s.areaBottom && s.areaBottom <= TextScreen::kRows,
              "the text area is not a range of screen rows");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  int top = input.ConsumeIntegralInRange(0, 26);
  int bottom = input.ConsumeIntegralInRange(0, 26);
  std::vector<size_t> splits;
  for (int i = input.ConsumeIntegralInRange(0, 16); i > 0; --i)
    splits.push_back(input.ConsumeIntegralInRange<size_t>(0, 64));
  std::string stream = input.ConsumeRemainingBytesAsString();

  Console whole(top, bottom);
  whole.Write(stream);

  Console pieces(top, bottom);
  std::string_view rest = stream;
  for (size_t i = 0; !rest.empty(); ++i) {
    size_t length = splits.empty() ? 1 : splits[i % splits.size()];
    if (length == 0) {
      pieces.Write({});
      length = 1;
    }
    std::string_view piece = rest.substr(0, length);
    rest.remove_prefix(piece.size());
    pieces.Write(piece);
  }
  FuzzCheck(pieces.screen == whole.screen,
            "the stream in pieces leaves another screen than the whole");
  return 0;
}
