// The second question of the terminal probe, asked in the same sitting once the terminal has
// answered the ANSI one: which character set it shows.
#include <optional>

#include "door/door.h"

namespace {

// From column 1: one three-byte UTF-8 character (U+2500, a box-drawing line) and the request. A
// UTF-8 terminal shows one character and reports column 2; one showing CP437 shows three and
// reports column 4.
constexpr char kCharsetProbe[] = "\r\xe2\x94\x80\x1b[6n";
// The probe's character erased again.
constexpr char kCharsetErase[] = "\r\x1b[K";

}  // namespace

void Door::ProbeCharset() {
  if (options.charset != CharsetChoice::kAsk || terminal.showsUtf8) return;
  terminal.port.PurgeInput();
  terminal.port.SendString(kCharsetProbe);
  // At most the ANSI probe's pause, ending as soon as a whole reply is in.
  terminal.DelayForCursorReport(2);
  std::optional<CursorPosition> reply = terminal.port.CursorReportReceived();
  terminal.port.SendString(kCharsetErase);
  terminal.port.PurgeInput();
  // A wide glyph (a terminal with East Asian widths) leaves the cursor at column 3.
  if (reply && (reply->column == 2 || reply->column == 3)) ConvertForUtf8Caller();
}
