#include "door/terminal_detection.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/door_context.h"
#include "game/program_state.h"
#include "serial/serial_port.h"
#include "support/door_test.h"

namespace {

const std::string kProbe = "\x1b[6n";

class TerminalDetection : public DoorTest {
 protected:
  void RemoteCall() {
    door.isLocal = 0;
    int16_t status = 0;
    SerialPort::Open(1, status, 0, 0, 0, 3, 0);
  }
};

TEST_F(TerminalDetection, ALocalVisitIsAnsiWithoutAProbe) {
  door.isLocal = 1;
  DetectAnsi();
  EXPECT_EQ(door.ansiDetected, kTrue);
  EXPECT_EQ(machine.sent, "");
  EXPECT_EQ(machine.ElapsedSeconds(), 0);
}

TEST_F(TerminalDetection, TheTerminalDecidesOnlyByAnsweringInTime) {
  const struct {
    const char* what;
    std::string typedBefore;  // bytes waiting when the probe starts
    std::string reply;
    double replyAt;  // virtual seconds; negative: no reply
    Flag fromDropFile;
    Flag detected;
    int probes;
    double seconds;
  } cases[] = {
      {"answers in time", "", "\x1b[12;40R", 0.3, kFalse, kTrue, 1, 1.98},
      {"silent keeps no", "", "", -1, kFalse, kFalse, 2, 3.96},
      {"silent keeps yes", "", "", -1, kTrue, kTrue, 2, 3.96},
      {"a \"[\" typed before the probe is discarded", "[", "", -1, kFalse, kFalse, 2, 3.96},
      {"keys typed during the wait are lost", "", "ab", 1.0, kFalse, kFalse, 2, 3.96},
      {"a late reply is taken by the second probe", "", "\x1b[1;1R", 2.5, kFalse, kTrue, 2, 3.96},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    RemoteCall();
    door.ansiDetected = c.fromDropFile;
    if (!c.typedBefore.empty()) machine.CallerSends(c.typedBefore);
    if (c.replyAt >= 0) machine.CallerSends(c.reply, c.replyAt);
    machine.sent.clear();
    double start = machine.ElapsedSeconds();
    DetectAnsi();
    EXPECT_EQ(door.ansiDetected, c.detected) << c.what;
    std::string probes;
    for (int i = 0; i < c.probes; ++i) probes += kProbe;
    EXPECT_EQ(machine.sent, probes) << c.what;
    EXPECT_NEAR(machine.ElapsedSeconds() - start, c.seconds, 0.01) << c.what;
    // Nothing of a reply is left for the input routine.
    EXPECT_EQ(SerialPort::DataAvailable(), 0) << c.what;
  }
}

}  // namespace
