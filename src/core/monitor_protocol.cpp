#include "core/monitor_protocol.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::string_view kMagic = "KLVM";
constexpr char kHello = 'H';
constexpr char kKey = 'K';
constexpr char kWelcome = 'W';
constexpr char kVisit = 'V';
constexpr char kFrame = 'F';
constexpr char kRole = 'R';
constexpr char kNotice = 'N';
constexpr char kRefused = 'X';
constexpr size_t kCellBytes = 2 * TextScreen::kRows * TextScreen::kCols;

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

class Writer {
 public:
  explicit Writer(char type) { bytes_ += type; }
  void Byte(uint8_t value) { bytes_ += static_cast<char>(value); }
  // An unsigned field of `size` bytes; values outside it are held at its ends.
  void Number(int64_t value, int size) {
    int64_t top = (int64_t{1} << (8 * size)) - 1;
    value = std::clamp<int64_t>(value, 0, top);
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
      Byte(static_cast<uint8_t>((value >> shift) & 0xFF));
  }
  void Text(std::string_view text) { bytes_ += text.substr(0, kMonitorTextLimit); }
  // Room for `count` more bytes, to be filled through the returned pointer.
  char* Extend(size_t count) {
    size_t at = bytes_.size();
    bytes_.resize(at + count);
    return bytes_.data() + at;
  }
  void ShortText(std::string_view text) {
    text = text.substr(0, kMonitorTextLimit);
    Byte(static_cast<uint8_t>(text.size()));
    bytes_ += text;
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads fields from the front of a message; any read past its end marks it bad.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Bad() const { return bad_; }
  bool AtEnd() const { return !bad_ && bytes_.empty(); }
  size_t Left() const { return bytes_.size(); }
  uint8_t Byte() { return static_cast<uint8_t>(Number(1)); }
  int64_t Number(int size) {
    if (bytes_.size() < static_cast<size_t>(size)) {
      bad_ = true;
      return 0;
    }
    int64_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<uint8_t>(bytes_[i]);
    bytes_.remove_prefix(static_cast<size_t>(size));
    return value;
  }
  std::string_view Bytes(size_t count) {
    if (bytes_.size() < count) {
      bad_ = true;
      return {};
    }
    std::string_view part = bytes_.substr(0, count);
    bytes_.remove_prefix(count);
    return part;
  }
  bool Magic() { return Bytes(kMagic.size()) == kMagic && !bad_; }

 private:
  std::string_view bytes_;
  bool bad_ = false;
};

void WriteVisit(Writer& out, const VisitSummary& visit) {
  out.Number(visit.node, 2);
  out.Number(visit.minutesLeft, 2);
  out.Byte(static_cast<uint8_t>(visit.phase));
  out.Number(visit.question, 4);
  out.ShortText(visit.caller);
}

std::optional<VisitSummary> ReadVisit(Reader& in) {
  VisitSummary visit;
  visit.node = static_cast<int>(in.Number(2));
  visit.minutesLeft = static_cast<int>(in.Number(2));
  uint8_t phase = in.Byte();
  int64_t question = in.Number(4);
  size_t nameLength = in.Byte();
  visit.caller = std::string(in.Bytes(nameLength));
  if (in.Bad() || phase > static_cast<uint8_t>(VisitPhase::kGameEnd) || question > INT32_MAX ||
      nameLength > kMonitorTextLimit)
    return std::nullopt;
  visit.phase = static_cast<VisitPhase>(phase);
  visit.question = static_cast<int32_t>(question);
  return visit;
}

void WriteFrame(Writer& out, const TextScreen& screen) {
  out.Number(screen.cursorRow, 1);
  out.Number(screen.cursorCol, 1);
  out.Byte(screen.cursorVisible ? 1 : 0);
  char* cells = out.Extend(kCellBytes);
  for (const Cell& cell : screen.cells) {
    *cells++ = static_cast<char>(cell.ch);
    *cells++ = static_cast<char>(cell.attr);
  }
}

std::optional<DoorFrame> ReadFrame(Reader& in) {
  DoorFrame frame;
  int row = in.Byte();
  int col = in.Byte();
  uint8_t shown = in.Byte();
  std::string_view cells = in.Bytes(kCellBytes);
  if (in.Bad() || row < 1 || row > TextScreen::kRows || col < 1 || col > TextScreen::kCols ||
      shown > 1)
    return std::nullopt;
  frame.screen.cursorRow = row;
  frame.screen.cursorCol = col;
  frame.screen.cursorVisible = shown == 1;
  for (size_t i = 0; i < frame.screen.cells.size(); ++i) {
    frame.screen.cells[i].ch = static_cast<uint8_t>(cells[2 * i]);
    frame.screen.cells[i].attr = static_cast<uint8_t>(cells[2 * i + 1]);
  }
  return frame;
}

bool ValidRole(uint8_t role, bool listedToo) {
  return role == static_cast<uint8_t>(MonitorRole::kSteering) ||
         role == static_cast<uint8_t>(MonitorRole::kWatching) ||
         (listedToo && role == static_cast<uint8_t>(MonitorRole::kListed));
}

// A hello or welcome of another version: only its version is read.
template <typename Message>
std::optional<Message> OtherVersion(uint8_t version) {
  Message message;
  message.version = version;
  return message;
}

}  // namespace

bool IsLocalKey(std::string_view key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0' && key[1] != '\0';
}

bool SameView(const TextScreen& a, const TextScreen& b) {
  // Cells are two bytes each, with nothing between them: compared as one block of memory.
  static_assert(sizeof(Cell) == 2 &&
                sizeof(TextScreen::cells) == 2 * TextScreen::kRows * TextScreen::kCols);
  return a.cursorRow == b.cursorRow && a.cursorCol == b.cursorCol &&
         a.cursorVisible == b.cursorVisible &&
         std::memcmp(a.cells.data(), b.cells.data(), sizeof(a.cells)) == 0;
}

std::string EncodeMonitorRequest(const MonitorRequest& request) {
  return std::visit(Overloaded{
                        [](const MonitorHello& hello) {
                          Writer out(kHello);
                          for (char c : kMagic) out.Byte(static_cast<uint8_t>(c));
                          out.Byte(hello.version);
                          out.Byte(static_cast<uint8_t>(hello.intent));
                          return out.Take();
                        },
                        [](const MonitorKey& key) {
                          Writer out(kKey);
                          for (char c : key.key.substr(0, 2)) out.Byte(static_cast<uint8_t>(c));
                          return out.Take();
                        },
                    },
                    request);
}

std::string EncodeDoorReport(const DoorReport& report) {
  return std::visit(Overloaded{
                        [](const DoorWelcome& welcome) {
                          Writer out(kWelcome);
                          for (char c : kMagic) out.Byte(static_cast<uint8_t>(c));
                          out.Byte(welcome.version);
                          out.Byte(static_cast<uint8_t>(welcome.role));
                          WriteVisit(out, welcome.visit);
                          return out.Take();
                        },
                        [](const VisitSummary& visit) {
                          Writer out(kVisit);
                          WriteVisit(out, visit);
                          return out.Take();
                        },
                        [](const DoorFrame& frame) {
                          Writer out(kFrame);
                          WriteFrame(out, frame.screen);
                          return out.Take();
                        },
                        [](const DoorRole& role) {
                          Writer out(kRole);
                          out.Byte(static_cast<uint8_t>(role.role));
                          return out.Take();
                        },
                        [](const DoorNotice& notice) {
                          Writer out(kNotice);
                          out.Text(notice.text);
                          return out.Take();
                        },
                        [](const DoorRefusal& refusal) {
                          Writer out(kRefused);
                          out.Byte(static_cast<uint8_t>(refusal.reason));
                          return out.Take();
                        },
                    },
                    report);
}

std::optional<MonitorRequest> ParseMonitorRequest(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  Reader in(bytes.substr(1));
  switch (bytes[0]) {
    case kHello: {
      if (!in.Magic()) return std::nullopt;
      uint8_t version = in.Byte();
      if (in.Bad()) return std::nullopt;
      if (version != kMonitorProtocolVersion) return OtherVersion<MonitorHello>(version);
      uint8_t intent = in.Byte();
      if (!in.AtEnd() || (intent != static_cast<uint8_t>(MonitorIntent::kList) &&
                          intent != static_cast<uint8_t>(MonitorIntent::kAttach)))
        return std::nullopt;
      return MonitorHello{version, static_cast<MonitorIntent>(intent)};
    }
    case kKey: {
      std::string key(in.Bytes(in.Left()));
      if (!IsLocalKey(key)) return std::nullopt;
      return MonitorKey{key};
    }
    default:
      return std::nullopt;
  }
}

std::optional<DoorReport> ParseDoorReport(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  Reader in(bytes.substr(1));
  switch (bytes[0]) {
    case kWelcome: {
      if (!in.Magic()) return std::nullopt;
      uint8_t version = in.Byte();
      if (in.Bad()) return std::nullopt;
      if (version != kMonitorProtocolVersion) return OtherVersion<DoorWelcome>(version);
      uint8_t role = in.Byte();
      std::optional<VisitSummary> visit = ReadVisit(in);
      if (!visit || !in.AtEnd() || !ValidRole(role, true)) return std::nullopt;
      return DoorWelcome{version, static_cast<MonitorRole>(role), *visit};
    }
    case kVisit: {
      std::optional<VisitSummary> visit = ReadVisit(in);
      if (!visit || !in.AtEnd()) return std::nullopt;
      return *visit;
    }
    case kFrame: {
      std::optional<DoorFrame> frame = ReadFrame(in);
      if (!frame || !in.AtEnd()) return std::nullopt;
      return *frame;
    }
    case kRole: {
      uint8_t role = in.Byte();
      if (!in.AtEnd() || !ValidRole(role, false)) return std::nullopt;
      return DoorRole{static_cast<MonitorRole>(role)};
    }
    case kNotice: {
      std::string text(in.Bytes(in.Left()));
      if (text.empty() || text.size() > kMonitorTextLimit) return std::nullopt;
      return DoorNotice{text};
    }
    case kRefused: {
      uint8_t reason = in.Byte();
      if (!in.AtEnd() || reason < static_cast<uint8_t>(MonitorRefusal::kVersion) ||
          reason > static_cast<uint8_t>(MonitorRefusal::kTooMany))
        return std::nullopt;
      return DoorRefusal{static_cast<MonitorRefusal>(reason)};
    }
    default:
      return std::nullopt;
  }
}
