// Any caller byte stream, with sysop keys and pauses among it, into GetInput with an argument set
// the input picks, called again after every entry as a menu would, on a virtual clock that the
// waits move; the visit ends when the bytes run out (the carrier drops) or the door ends it.
//
// The stream after the settings, byte by byte:
//   FF g     the next byte arrives g / 2 seconds after the one before
//   FE c     the sysop presses key c
//   FD s     the sysop presses the extended key with scan code s
//   FC b     the caller sends b (for FC to FF themselves)
//   other    the caller sends it, 10 ms after the one before
// Every entry must hold only the keys an entry takes, and no more of them than its length allows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "fuzz_support.h"

namespace {

constexpr int64_t kTypingGap = 10000;

// The call's options; the prompt's text is kept here, the options view it.
struct Arguments {
  InputOptions options;
  std::string prompt;
};

Arguments ConsumeArguments(FuzzedDataProvider& input) {
  Arguments a;
  InputOptions& o = a.options;
  const int maxLength = input.ConsumeIntegralInRange(-1, 100);
  o.timeoutSeconds = input.ConsumeIntegralInRange(-400, 400);
  o.echoFg = input.ConsumeIntegralInRange(0, 31);
  o.echoBg = input.ConsumeIntegralInRange(0, 7);
  const bool autoEnter = input.ConsumeIntegralInRange(0, 2) == 1;  // one input in three
  o.length = autoEnter ? EntryLength::EndsAt(maxLength) : EntryLength::UpTo(maxLength);
  o.promptFg = input.ConsumeIntegralInRange(0, 31);
  o.promptBg = input.ConsumeIntegralInRange(0, 7);
  o.promptRow = input.ConsumeIntegralInRange(0, 26);
  o.promptCol = input.ConsumeIntegralInRange(0, 81);
  o.echo = input.ConsumeBool();
  a.prompt = input.ConsumeRandomLengthString(40);
  return a;
}

// Scripts the stream; returns the number of events in it.
size_t ScriptStream(const std::string& stream, bool remote) {
  size_t events = 0;
  int64_t gap = kTypingGap;
  for (size_t i = 0; i < stream.size(); ++i) {
    auto b = static_cast<uint8_t>(stream[i]);
    bool hasNext = i + 1 < stream.size();
    auto next = hasNext ? static_cast<uint8_t>(stream[i + 1]) : uint8_t{0};
    if (b == 0xFF && hasNext) {
      gap = int64_t{next} * 500000;
      ++i;
      continue;
    }
    if (b == 0xFE && hasNext) {
      FuzzLocalKey(std::string(1, static_cast<char>(next)), kTypingGap);
      ++i;
    } else if (b == 0xFD && hasNext) {
      FuzzLocalKey(std::string(1, '\0') + static_cast<char>(next), kTypingGap);
      ++i;
    } else {
      if (b == 0xFC && hasNext) b = next, ++i;
      // Without a caller line nobody sends anything.
      if (!remote) continue;
      FuzzCallerSends(b, gap);
      gap = kTypingGap;
    }
    ++events;
  }
  return events;
}

void CheckEntry(const Door& door, const InputEntry& entry, const InputOptions& o) {
  FuzzCheckScreen(door.terminal.screen);
  const std::string& text = entry.text;
  FuzzCheck(entry.end == EntryEnd::kEntered || text.empty(),
            "an entry that was not entered has text");
  if (entry.end != EntryEnd::kEntered) return;
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    FuzzCheck(code >= 32 && code <= 127, "an entry holds a key that entries do not take");
  }
  if (o.length.Limited())
    FuzzCheck(text.size() <= static_cast<size_t>(o.length.Max()),
              "an entry is longer than its length allows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  bool remote = input.ConsumeBool();
  bool localDisplay = input.ConsumeBool();
  bool ansi = input.ConsumeBool();
  bool suppress = input.ConsumeBool();
  int hour = input.ConsumeIntegralInRange(0, 23);
  int minute = input.ConsumeIntegralInRange(0, 59);
  int second = input.ConsumeIntegralInRange(0, 59);
  int minutesLeft = input.ConsumeIntegralInRange(0, 90);
  Arguments a = ConsumeArguments(input);
  a.options.prompt = a.prompt;
  std::string stream = input.ConsumeRemainingBytesAsString();

  FuzzBegin();
  FuzzSetTime(hour, minute, second);
  size_t events = ScriptStream(stream, remote);
  FuzzRun([&] {
    Door& door = FuzzDoor();
    FuzzStartVisit(minutesLeft, ansi, remote);
    if (!localDisplay) door.terminal.localDisplay = false;
    // Each entry takes at least one event, or ends at its timeout: a few more calls than events
    // reach the end of the script.
    for (size_t call = 0; call <= events + 1 && !FuzzScriptDone(); ++call) {
      a.options.suppressNewline = suppress;
      InputEntry entry = door.GetInput(a.options);
      CheckEntry(door, entry, a.options);
      FuzzTakeSent();
    }
  });
  return 0;
}
