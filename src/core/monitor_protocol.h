// The messages between a headless door and the sysop's monitor (`kelvar monitor`), as pure data and
// bytes. Every message is one packet of a Unix sequenced-packet socket: a type byte, then its
// body. Numbers are unsigned and big-endian; texts are CP437 bytes.
//
// Monitor to door:
//   'H' hello   "KLVM", version, intent ('L' list the visit, 'A' attach)
//   'K' key     one character (not 0), or 0 and a PC scan code (not 0): a local key
// Door to monitor:
//   'W' welcome "KLVM", version, role (0 listed, 1 steering, 2 watching), then a visit's body
//   'V' visit   node (2), minutes left (2), phase (1), question (4), name length (1), name (<= 80)
//   'F' frame   cursor row (1-25), cursor column (1-80), cursor shown (0/1), then the 2000 cells
//               of the local screen in row order, each its character and attribute
//   'R' role    1 steering, 2 watching (a watcher that takes over the steering is told)
//   'N' notice  text for the sysop (1-80 bytes), never shown to the caller
//   'X' refused 1 another version, 2 not the door's user, 3 too many monitors
//
// A hello and a welcome keep "KLVM" and the version in front in every version, so that each side
// can tell the other's version before it reads anything else. Both parsers take any bytes:
// anything that is not a message of this version in its exact form gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/text_screen.h"
#include "core/visit_summary.h"

constexpr uint8_t kMonitorProtocolVersion = 1;
constexpr size_t kMonitorTextLimit = 80;
// The largest message either side sends (a frame), for receive buffers.
constexpr size_t kMonitorMessageLimit = 1 + 3 + 2 * TextScreen::kRows * TextScreen::kCols;

enum class MonitorIntent : uint8_t { kList = 'L', kAttach = 'A' };
enum class MonitorRole : uint8_t { kListed = 0, kSteering = 1, kWatching = 2 };
enum class MonitorRefusal : uint8_t { kVersion = 1, kNotTheDoorsUser = 2, kTooMany = 3 };

struct MonitorHello {
  uint8_t version = kMonitorProtocolVersion;
  MonitorIntent intent = MonitorIntent::kAttach;  // meaningful only in this version
  bool operator==(const MonitorHello&) const = default;
};
struct MonitorKey {
  std::string key;  // as the local keyboard gives it: one character, or "\0" + scan code
  bool operator==(const MonitorKey&) const = default;
};
using MonitorRequest = std::variant<MonitorHello, MonitorKey>;

struct DoorWelcome {
  uint8_t version = kMonitorProtocolVersion;
  MonitorRole role = MonitorRole::kListed;  // role and visit: meaningful only in this version
  VisitSummary visit;
  bool operator==(const DoorWelcome&) const = default;
};
// The cells, the cursor and its visibility of the local screen; the rest of the screen's state is
// the door's own.
struct DoorFrame {
  TextScreen screen;
};
struct DoorRole {
  MonitorRole role = MonitorRole::kSteering;
};
struct DoorNotice {
  std::string text;
};
struct DoorRefusal {
  MonitorRefusal reason = MonitorRefusal::kVersion;
};
using DoorReport =
    std::variant<DoorWelcome, VisitSummary, DoorFrame, DoorRole, DoorNotice, DoorRefusal>;

// The message's bytes. Texts longer than kMonitorTextLimit are cut; numbers out of their field's
// range are held at its ends.
std::string EncodeMonitorRequest(const MonitorRequest& request);
std::string EncodeDoorReport(const DoorReport& report);

// The message in the bytes; nothing when they are not one.
std::optional<MonitorRequest> ParseMonitorRequest(std::string_view bytes);
std::optional<DoorReport> ParseDoorReport(std::string_view bytes);

// True when the key is one a local keyboard can give: one character that is not 0, or 0 and a
// scan code that is not 0.
bool IsLocalKey(std::string_view key);

// True when both screens show the same: cells, cursor position and cursor visibility.
bool SameView(const TextScreen& a, const TextScreen& b);
