// Any bytes as what today's BBSes hand the door: the first byte picks DOOR32.SYS, the telnet
// filter or the charset filter, the rest is the file or the line's bytes, read in chunks whose
// sizes the bytes themselves give. Besides not crashing:
// - telnet: the data never outgrows the bytes, every reply is a whole three-byte command, and
//   data without CR sent through one filter is read back unchanged by another;
// - charset: CP437 sent through one filter reads back through another as itself, less the
//   control bytes a terminal would not show as glyphs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "dropfile/door32_sys.h"
#include "line/charset_filter.h"
#include "line/telnet_filter.h"
#include "support/memory_line.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

// The bytes queued in chunks of 1 to 8 bytes, as the low bits of each chunk's first byte say.
void QueueInChunks(MemoryLineState& state, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t size = std::min<size_t>(bytes.size(), (static_cast<uint8_t>(bytes[0]) & 7) + 1);
    state.chunks.emplace_back(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
}

void Door32Sys(std::string_view bytes) {
  DropFileSettings settings{.path = "DOOR32.SYS", .now = LocalDateTime{1994, 12, 21, 10, 0, 0}};
  DropFileRead read = ParseDoor32Sys(bytes, DoorContext{}, settings);
  if (read.problem) return;
  Check(read.ctx.dropFileKind == DropFileKind::Door32Sys, "a DOOR32.SYS read is of its kind");
  Check(read.ctx.ansiDetected == read.ctx.useColor, "ANSI and colour go together");
}

void Telnet(std::string_view bytes) {
  MemoryLineState state;
  TelnetFilter filter(std::make_unique<MemoryLine>(state));
  state.written.clear();
  QueueInChunks(state, bytes);
  std::string data = ReadAll(filter);
  Check(data.size() <= bytes.size(), "telnet data never outgrows the line's bytes");
  Check(state.written.size() % 3 == 0, "replies are whole commands");
  for (size_t i = 0; i < state.written.size(); i += 3)
    Check(static_cast<uint8_t>(state.written[i]) == 255, "each reply begins with IAC");

  std::string plain(bytes);
  std::erase(plain, '\r');
  MemoryLineState sent;
  TelnetFilter sender(std::make_unique<MemoryLine>(sent));
  sent.written.clear();
  sender.Write(plain);
  MemoryLineState received;
  TelnetFilter receiver(std::make_unique<MemoryLine>(received));
  QueueInChunks(received, sent.written);
  Check(ReadAll(receiver) == plain, "data sent is read back unchanged");
}

void Charset(std::string_view bytes) {
  MemoryLineState state;
  CharsetFilter filter(std::make_unique<MemoryLine>(state));
  QueueInChunks(state, bytes);
  std::string typed = ReadAll(filter);
  Check(typed.size() <= bytes.size(), "typed characters never outgrow the line's bytes");

  MemoryLineState sent;
  CharsetFilter sender(std::make_unique<MemoryLine>(sent));
  sender.Write(bytes);
  MemoryLineState received;
  CharsetFilter receiver(std::make_unique<MemoryLine>(received));
  QueueInChunks(received, sent.written);
  std::string expected;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    bool control = b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27;
    if (b >= 0x80 || (b >= 0x20 && b != 0x7F) || control) expected += c;
  }
  Check(ReadAll(receiver) == expected, "CP437 sent reads back as itself");
}

constexpr void (*kTargets[])(std::string_view) = {Door32Sys, Telnet, Charset};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  kTargets[data[0] % std::size(kTargets)](bytes);
  return 0;
}
