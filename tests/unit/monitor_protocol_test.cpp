// The monitor's messages: bytes on the wire for each kind, the way back, and what the parsers
// refuse.
#include "core/monitor_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

VisitSummary SampleVisit() {
  return {.node = 3,
          .caller = "J\x8Ergen Caller",
          .minutesLeft = 45,
          .phase = VisitPhase::kQuestion,
          .question = 258};
}

TextScreen SampleScreen() {
  TextScreen screen;
  screen.WriteCell(1, 1, 0xC9, 0x1E);
  screen.WriteCell(24, 80, 'X', 0x8F);
  screen.WriteCell(25, 1, 0, 0x70);
  screen.MoveCursor(21, 23);
  screen.ShowCursor(false);
  return screen;
}

// A frame's bytes for SampleScreen.
std::string SampleFrameBytes() {
  std::string bytes = "F\x15\x17\x00"s;
  TextScreen screen = SampleScreen();
  for (const Cell& cell : screen.cells) {
    bytes += static_cast<char>(cell.ch);
    bytes += static_cast<char>(cell.attr);
  }
  return bytes;
}

}  // namespace

TEST(MonitorProtocol, EachRequestHasItsBytesAndReadsBack) {
  struct Case {
    MonitorRequest request;
    std::string bytes;
  };
  const Case cases[] = {
      {MonitorHello{.intent = MonitorIntent::kAttach},
       "HKLVM\x01"
       "A"},
      {MonitorHello{.intent = MonitorIntent::kList}, "HKLVM\x01L"},
      {MonitorKey{"a"}, "Ka"},
      {MonitorKey{"\x1b"}, "K\x1b"},
      {MonitorKey{"\0\x48"s}, "K\0\x48"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeMonitorRequest(c.request), c.bytes);
    std::optional<MonitorRequest> back = ParseMonitorRequest(c.bytes);
    ASSERT_TRUE(back.has_value()) << c.bytes;
    EXPECT_EQ(*back, c.request);
  }
}

TEST(MonitorProtocol, EachReportHasItsBytesAndReadsBack) {
  const std::string visitBody = "\x00\x03\x00\x2D\x03\x00\x00\x01\x02\x0DJ\x8Erg"s + "en Caller";
  struct Case {
    DoorReport report;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {DoorWelcome{.role = MonitorRole::kSteering, .visit = SampleVisit()},
       "WKLVM\x01\x01"s + visitBody},
      {SampleVisit(), "V"s + visitBody},
      {DoorFrame{SampleScreen()}, SampleFrameBytes()},
      {DoorRole{MonitorRole::kWatching}, "R\x02"},
      {DoorNotice{"F5: no shell"}, "NF5: no shell"},
      {DoorRefusal{MonitorRefusal::kNotTheDoorsUser}, "X\x02"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDoorReport(c.report), c.bytes);
    std::optional<DoorReport> back = ParseDoorReport(c.bytes);
    ASSERT_TRUE(back.has_value()) << c.bytes.substr(0, 20);
    EXPECT_EQ(EncodeDoorReport(*back), c.bytes);
  }
  auto frame = std::get<DoorFrame>(*ParseDoorReport(SampleFrameBytes()));
  EXPECT_TRUE(SameView(frame.screen, SampleScreen()));
}

TEST(MonitorProtocol, FieldsOutOfRangeAreHeldAtTheirEndsAndLongTextsCut) {
  VisitSummary visit{.node = -4,
                     .caller = std::string(100, 'n'),
                     .minutesLeft = 70000,
                     .phase = VisitPhase::kMenu,
                     .question = -1};
  std::optional<DoorReport> back = ParseDoorReport(EncodeDoorReport(visit));
  ASSERT_TRUE(back.has_value());
  const auto& read = std::get<VisitSummary>(*back);
  EXPECT_EQ(read.node, 0);
  EXPECT_EQ(read.minutesLeft, 65535);
  EXPECT_EQ(read.question, 0);
  EXPECT_EQ(read.caller, std::string(kMonitorTextLimit, 'n'));
  std::string notice = EncodeDoorReport(DoorNotice{std::string(200, 'x')});
  EXPECT_EQ(notice.size(), 1 + kMonitorTextLimit);
}

TEST(MonitorProtocol, AnotherVersionIsReadAsFarAsItsVersion) {
  std::optional<MonitorRequest> hello = ParseMonitorRequest("HKLVM\x02whatever"s);
  ASSERT_TRUE(hello.has_value());
  EXPECT_EQ(std::get<MonitorHello>(*hello).version, 2);
  std::optional<DoorReport> welcome = ParseDoorReport("WKLVM\x07"s);
  ASSERT_TRUE(welcome.has_value());
  EXPECT_EQ(std::get<DoorWelcome>(*welcome).version, 7);
}

TEST(MonitorProtocol, AnythingElseIsNoMessage) {
  const std::string frame = SampleFrameBytes();
  std::string badCursor = frame;
  badCursor[1] = 26;
  std::string hiddenTwo = frame;
  hiddenTwo[3] = 2;
  const std::vector<std::string> requests = {
      "",
      "Q",
      "HKLVX\x01"
      "A",
      "HKLVM",
      "HKLVM\x01",
      "HKLVM\x01Z",
      "HKLVM\x01"
      "AA",
      "K",
      "K\0"s,
      "K\0\0"s,
      "Kab",
      "K\0\x48x"s,
  };
  for (const std::string& bytes : requests)
    EXPECT_FALSE(ParseMonitorRequest(bytes).has_value()) << "request " << bytes;
  const std::vector<std::string> reports = {
      "",
      "Z",
      "WKLVM\x01\x03\x00\x03\x00\x2D\x03\x00\x00\x01\x02\x00"s,  // no such role
      "WKLVM\x01\x01\x00\x03"s,                                  // cut short
      "V\x00\x03\x00\x2D\x05\x00\x00\x00\x00\x00"s,              // no such phase
      "V\x00\x03\x00\x2D\x03\x80\x00\x00\x00\x00"s,              // question past its range
      "V\x00\x03\x00\x2D\x03\x00\x00\x00\x00\x02x"s,             // name shorter than said
      "V\x00\x03\x00\x2D\x03\x00\x00\x00\x00\x00z"s,             // a byte too many
      "V\x00\x03\x00\x2D\x03\x00\x00\x00\x00\x51"s + std::string(81, 'n'),
      frame.substr(0, frame.size() - 1),
      frame + "x",
      badCursor,
      hiddenTwo,
      "R\x00"s,
      "R\x03",
      "R",
      "N",
      "N" + std::string(81, 'x'),
      "X\x00"s,
      "X\x04",
      "X\x01\x01",
  };
  for (const std::string& bytes : reports)
    EXPECT_FALSE(ParseDoorReport(bytes).has_value()) << "report " << bytes.substr(0, 16);
}

TEST(MonitorProtocol, LocalKeysAreOneCharacterOrAnExtendedKey) {
  EXPECT_TRUE(IsLocalKey("a"));
  EXPECT_TRUE(IsLocalKey("\xFF"));
  EXPECT_TRUE(IsLocalKey("\0\x44"s));
  EXPECT_FALSE(IsLocalKey(""));
  EXPECT_FALSE(IsLocalKey("\0"s));
  EXPECT_FALSE(IsLocalKey("\0\0"s));
  EXPECT_FALSE(IsLocalKey("ab"));
  EXPECT_FALSE(IsLocalKey("\0\x44\x44"s));
}

TEST(VisitSummary, PhaseTexts) {
  VisitSummary visit;
  EXPECT_EQ(VisitPhaseText(visit), "starting");
  visit.phase = VisitPhase::kTitle;
  EXPECT_EQ(VisitPhaseText(visit), "title");
  visit.phase = VisitPhase::kMenu;
  EXPECT_EQ(VisitPhaseText(visit), "menu");
  visit.phase = VisitPhase::kQuestion;
  visit.question = 12;
  EXPECT_EQ(VisitPhaseText(visit), "question 12");
  visit.phase = VisitPhase::kGameEnd;
  EXPECT_EQ(VisitPhaseText(visit), "game end");
}
