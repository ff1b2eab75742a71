// Any bytes as a screen file, shown page by page and then whole to a remote caller with the local
// display on. The caller's answers to the page prompts come from the front of the input, then
// Enter for every page left; ShowFile must send the file's bytes up to its end-of-file mark (their
// text without the escape sequences to a caller without ANSI).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/escape_sequences.h"
#include "door/door.h"
#include "fuzz_support.h"

namespace {

constexpr char kFileName[] = "SCREEN.ANS";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  bool ansi = input.ConsumeBool();
  bool fileExists = input.ConsumeBool();
  bool pressEnter = input.ConsumeBool();
  std::string answers = input.ConsumeRandomLengthString(16);
  std::string file = input.ConsumeRemainingBytesAsString();

  FuzzBegin();
  if (fileExists) FuzzWriteFile(kFileName, file);
  size_t pages = static_cast<size_t>(std::count(file.begin(), file.end(), '\n')) / 21 + 2;
  for (char c : answers) FuzzCallerSends(static_cast<uint8_t>(c), 100000);
  for (size_t i = 0; i < pages; ++i) FuzzCallerSends('\r', 100000);
  FuzzRun([&] {
    Door& door = FuzzDoor();
    FuzzStartVisit(60, ansi, true);
    door.ShowPagedFile(kFileName);
    FuzzCheckScreen(door.terminal.screen);
    FuzzTakeSent();
    door.ShowFile(std::string(" ") + kFileName, pressEnter);
    FuzzCheckScreen(door.terminal.screen);
    if (fileExists) {
      std::string shown = file.substr(0, std::min(file.find('\x1a'), file.size()));
      if (!ansi) shown = EscapeStripper().Strip(shown);
      FuzzCheck(FuzzTakeSent().compare(0, shown.size(), shown) == 0,
                "ShowFile did not send the file up to its end-of-file mark");
    }
  });
  return 0;
}
