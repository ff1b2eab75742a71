// A caller who hangs up while the door waits for something other than a key: the sysop's shell.
// The visit ends down the carrier-loss path at that moment.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <string>

#include "bbs/door_context.h"
#include "door/sysop_keys.h"
#include "serial/hangup_signals.h"
#include "serial/serial_port.h"
#include "support/game_visit.h"
#include "support/input_visit.h"
#include "support/screen_text.h"

namespace {

const char kCarrierLostRow[] = "                   Carrier lost ... Loading Test BBS";

class HangupWaitsTest : public InputVisitTest {
 protected:
  void SetUp() override {
    InputVisitTest::SetUp();
    InstallHangupSignals();
    ClearHangupSignal();
    door.doorShortName = "QUIZMO1";
  }
  void TearDown() override {
    ClearHangupSignal();
    InputVisitTest::TearDown();
  }

  // The visit as a door without a caller line runs it (a drop file that says the call is local).
  void WithoutCallerLine() {
    SerialPort::Close();
    door.portOpened = false;
    door.isLocal = 1;
  }

  std::string Sent() const { return WithoutSequences(machine.sent); }
};

struct HangupCase {
  const char* what;
  bool callerLine;
  int signal;  // 0: the carrier drops instead
};

std::string CaseName(const testing::TestParamInfo<HangupCase>& info) {
  std::string name;
  for (char c : std::string(info.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class ShellHangupTest : public HangupWaitsTest, public testing::WithParamInterface<HangupCase> {};

TEST_P(ShellHangupTest, EndsTheVisitWhenItComes) {
  const HangupCase& c = GetParam();
  if (!c.callerLine) WithoutCallerLine();
  machine.shellSeconds = 600;
  machine.SignalAt(c.signal, 30);

  EXPECT_EQ(Visit([] { SysopShell(); }), 0);
  EXPECT_FALSE(returned);
  EXPECT_NEAR(Elapsed(), 30, 0.01);
  if (c.callerLine) {
    EXPECT_NE(Sent().find("Sysop has exited to DOS ..."), std::string::npos);
    EXPECT_EQ(ScreenRowText(10), kCarrierLostRow);
  }
  EXPECT_EQ(Sent().find("I'm back"), std::string::npos);
  EXPECT_EQ(Sent().find("Thank you for using"), std::string::npos);
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

INSTANTIATE_TEST_SUITE_P(
    Hangups, ShellHangupTest,
    testing::Values(HangupCase{"SIGHUP", true, SIGHUP}, HangupCase{"SIGTERM", true, SIGTERM},
                    HangupCase{"SIGTERM without a caller line", false, SIGTERM}),
    CaseName);

}  // namespace
