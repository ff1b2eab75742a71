#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/door.h"
#include "support/connected_caller.h"
#include "support/door_test.h"

namespace {

const std::string kProbe = "\x1b[6n";
// The charset question after an answer, and the erasing of its character.
const std::string kCharsetProbe = "\r\xe2\x94\x80\x1b[6n";
const std::string kCharsetErase = "\r\x1b[K";

class TerminalDetection : public DoorTest {
 protected:
  static void RemoteCall(Door& session) {
    ConnectCaller(session,
                  {.ansi = false, .color = false, .localDisplay = false, .standardIo = false});
  }
};

TEST_F(TerminalDetection, ALocalVisitIsAnsiWithoutAProbe) {
  door.terminal.isLocal = true;
  door.DetectAnsi();
  EXPECT_TRUE(door.terminal.ansiDetected);
  EXPECT_EQ(machine.sent, "");
  EXPECT_EQ(machine.ElapsedSeconds(), 0);
}

TEST_F(TerminalDetection, TheTerminalDecidesOnlyByAnsweringInTime) {
  // Each pause ends as soon as a whole cursor position report is in; otherwise it lasts its two
  // units (1.98 s).
  const struct {
    const char* what;
    std::string typedBefore;                              // bytes waiting when the probe starts
    std::vector<std::pair<std::string, double>> replies;  // bytes and their virtual second
    bool fromDropFile;
    bool detected;
    int probes;
    double seconds;
  } cases[] = {
      // An answer brings the charset question, unanswered here: its pause is added.
      {"answers in time", "", {{"\x1b[12;40R", 0.3}}, false, true, 1, 2.28},
      {"a report in two pieces ends the pause with its last",
       "",
       {{"\x1b[12", 0.3}, {";40R", 0.7}},
       false,
       true,
       1,
       2.68},
      {"keys before the report are read with it",
       "",
       {{"ab\x1b[25;80Rcd", 0.5}},
       false,
       true,
       1,
       2.48},
      {"silent keeps no", "", {}, false, false, 2, 3.96},
      {"silent keeps yes", "", {}, true, true, 2, 3.96},
      {"a \"[\" typed before the probe is discarded", "[", {}, false, false, 2, 3.96},
      {"keys typed during the wait are lost", "", {{"ab", 1.0}}, false, false, 2, 3.96},
      {"a \"[\" without a whole report waits the pause out and still decides",
       "",
       {{"\x1b[12;R", 0.4}},
       false,
       true,
       1,
       3.96},
      {"a late reply is taken by the second probe", "", {{"\x1b[1;1R", 2.5}}, false, true, 2, 4.48},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    RemoteCall(session);
    session.terminal.ansiDetected = c.fromDropFile;
    if (!c.typedBefore.empty()) machine.CallerSends(c.typedBefore);
    for (const auto& [bytes, at] : c.replies) machine.CallerSends(bytes, at);
    machine.sent.clear();
    double start = machine.ElapsedSeconds();
    session.DetectAnsi();
    EXPECT_EQ(session.terminal.ansiDetected, c.detected) << c.what;
    std::string probes;
    for (int i = 0; i < c.probes; ++i) probes += kProbe;
    if (!c.replies.empty() && c.detected) probes += kCharsetProbe + kCharsetErase;
    EXPECT_EQ(machine.sent, probes) << c.what;
    EXPECT_NEAR(machine.ElapsedSeconds() - start, c.seconds, 0.01) << c.what;
    // Nothing of a reply is left for the input routine.
    EXPECT_EQ(session.terminal.port.DataAvailable(), 0) << c.what;
  }
}

TEST_F(TerminalDetection, AHangUpDuringThePauseIsALostCarrier) {
  RemoteCall(door);
  door.terminal.port.SetCarrierLossHandler([this] { door.CarrierLost(); });
  door.terminal.port.ArmCarrierLoss();
  machine.DropCarrier(0.5);
  EXPECT_EQ(Run([&] { door.DetectAnsi(); }), 0);
  // The visit ended in the first pause: no second probe.
  EXPECT_EQ(machine.sent, kProbe);
}

// The charset question: a UTF-8 terminal reports column 2 and gets its line converted, a CP437
// one (or a BBS that converts itself) column 4; a terminal silent to the ANSI probe is not asked.
TEST_F(TerminalDetection, TheCharsetQuestionFollowsAnAnswer) {
  const struct {
    const char* what;
    std::string firstReply;   // to the ANSI probe, at 0.3 s; "" for none
    std::string secondReply;  // to the charset probe, at 0.8 s
    std::string tail;
    bool asked;
    bool utf8;
  } cases[] = {
      {"a UTF-8 terminal", "\x1b[5;1R", "\x1b[5;2R", "DOOR.CFG", true, true},
      {"a wide glyph is UTF-8 too", "\x1b[5;1R", "\x1b[5;3R", "DOOR.CFG", true, true},
      {"a CP437 terminal", "\x1b[5;1R", "\x1b[5;4R", "DOOR.CFG", true, false},
      {"a reply cut short", "\x1b[5;1R", "\x1b[5;2", "DOOR.CFG", true, false},
      {"no answer to the charset probe", "\x1b[5;1R", "", "DOOR.CFG", true, false},
      {"silent to the ANSI probe", "", "", "DOOR.CFG", false, false},
      {"/CP437 asks nothing", "\x1b[5;1R", "\x1b[5;2R", "DOOR.CFG /CP437", false, false},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    session.SetCommandTail(c.tail);
    RemoteCall(session);
    if (!c.firstReply.empty()) machine.CallerSends(c.firstReply, 0.3);
    if (!c.secondReply.empty()) machine.CallerSends(c.secondReply, 0.8);
    machine.sent.clear();
    session.DetectAnsi();
    bool asked = machine.sent.find(kCharsetProbe) != std::string::npos;
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(session.terminal.showsUtf8, c.utf8) << c.what;
    if (asked) {
      EXPECT_TRUE(machine.sent.ends_with(kCharsetProbe + kCharsetErase)) << c.what;
    }
    EXPECT_EQ(session.terminal.port.DataAvailable(), 0) << c.what;
    machine.sent.clear();
    session.terminal.port.SendString("\xc4");
    EXPECT_EQ(machine.sent, c.utf8 ? "\xe2\x94\x80" : "\xc4") << c.what;
    machine.Advance(10);
  }
}

}  // namespace
