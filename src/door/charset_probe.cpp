// The second question of the terminal probe, asked in the same sitting once the terminal has
// answered the ANSI one: which character set it shows.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "door/door.h"

namespace {

// From column 1: one three-byte UTF-8 character (U+2500, a box-drawing line) and the request. A
// UTF-8 terminal shows one character and reports column 2; one showing CP437 shows three and
// reports column 4.
constexpr char kCharsetProbe[] = "\r\xe2\x94\x80\x1b[6n";
// The probe's character erased again.
constexpr char kCharsetErase[] = "\r\x1b[K";
// How long the charset probe waits for a complete reply: the ANSI probe's pause.
constexpr int64_t kReplyMicros = 2 * 18 * 54925;
constexpr int64_t kReplyPollMicros = 20'000;

// Reads a cursor position report ESC "[" row ";" column "R" byte by byte.
class PositionReply {
 public:
  // True once a whole report is in.
  bool Take(int byte) {
    if (byte == 0x1b) {
      state_ = 1;
      return false;
    }
    switch (state_) {
      case 0:
        return false;
      case 1:
        state_ = byte == '[' ? 2 : 0;
        number_ = 0;
        return false;
      case 2:
        if (byte >= '0' && byte <= '9') {
          number_ = number_ * 10 + (byte - '0');
        } else {
          state_ = byte == ';' ? 3 : 0;
          number_ = 0;
        }
        return false;
      default:
        if (byte >= '0' && byte <= '9') {
          number_ = number_ * 10 + (byte - '0');
          return false;
        }
        state_ = 0;
        return byte == 'R';
    }
  }
  int column() const { return number_; }

 private:
  int state_ = 0;
  int number_ = 0;
};

// The column of the terminal's reply, waiting at most the probe's pause for a whole one.
std::optional<int> ReplyColumn(Door& door) {
  PositionReply reply;
  int64_t end = door.machine.MonotonicMicros() + kReplyMicros;
  while (true) {
    while (door.port.DataAvailable() != 0) {
      int byte = door.port.ReadByte();
      if (reply.Take(byte) && reply.column() < 10000) return reply.column();
    }
    int64_t left = end - door.machine.MonotonicMicros();
    if (left <= 0) return std::nullopt;
    door.machine.Sleep(std::min(left, kReplyPollMicros), door.port.line());
    door.port.CheckCarrierNotice();
  }
}

}  // namespace

void Door::ProbeCharset() {
  if (options.charset != CharsetChoice::kAsk || ctx.utf8Caller) return;
  port.PurgeInput();
  port.SendString(kCharsetProbe);
  std::optional<int> column = ReplyColumn(*this);
  port.SendString(kCharsetErase);
  port.PurgeInput();
  // A wide glyph (a terminal with East Asian widths) leaves the cursor at column 3.
  if (column && (*column == 2 || *column == 3)) ConvertForUtf8Caller();
}
