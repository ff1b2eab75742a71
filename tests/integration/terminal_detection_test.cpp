#include <gtest/gtest.h>

#include <string>

#include "door/door.h"
#include "support/door_test.h"

namespace {

const std::string kProbe = "\x1b[6n";

class TerminalDetection : public DoorTest {
 protected:
  static void RemoteCall(Door& session) {
    session.ctx.isLocal = false;
    session.port.Open({.standardIo = false, .comPort = 1});
  }
};

TEST_F(TerminalDetection, ALocalVisitIsAnsiWithoutAProbe) {
  door.ctx.isLocal = true;
  door.DetectAnsi();
  EXPECT_TRUE(door.ctx.ansiDetected);
  EXPECT_EQ(machine.sent, "");
  EXPECT_EQ(machine.ElapsedSeconds(), 0);
}

TEST_F(TerminalDetection, TheTerminalDecidesOnlyByAnsweringInTime) {
  const struct {
    const char* what;
    std::string typedBefore;  // bytes waiting when the probe starts
    std::string reply;
    double replyAt;  // virtual seconds; negative: no reply
    bool fromDropFile;
    bool detected;
    int probes;
    double seconds;
  } cases[] = {
      {"answers in time", "", "\x1b[12;40R", 0.3, false, true, 1, 1.98},
      {"silent keeps no", "", "", -1, false, false, 2, 3.96},
      {"silent keeps yes", "", "", -1, true, true, 2, 3.96},
      {"a \"[\" typed before the probe is discarded", "[", "", -1, false, false, 2, 3.96},
      {"keys typed during the wait are lost", "", "ab", 1.0, false, false, 2, 3.96},
      {"a late reply is taken by the second probe", "", "\x1b[1;1R", 2.5, false, true, 2, 3.96},
  };
  for (const auto& c : cases) {
    Door door(machine, Setup());
    RemoteCall(door);
    door.ctx.ansiDetected = c.fromDropFile;
    if (!c.typedBefore.empty()) machine.CallerSends(c.typedBefore);
    if (c.replyAt >= 0) machine.CallerSends(c.reply, c.replyAt);
    machine.sent.clear();
    double start = machine.ElapsedSeconds();
    door.DetectAnsi();
    EXPECT_EQ(door.ctx.ansiDetected, c.detected) << c.what;
    std::string probes;
    for (int i = 0; i < c.probes; ++i) probes += kProbe;
    EXPECT_EQ(machine.sent, probes) << c.what;
    EXPECT_NEAR(machine.ElapsedSeconds() - start, c.seconds, 0.01) << c.what;
    // Nothing of a reply is left for the input routine.
    EXPECT_EQ(door.port.DataAvailable(), 0) << c.what;
  }
}

}  // namespace
