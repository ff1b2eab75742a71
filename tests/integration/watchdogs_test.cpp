#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <string>

#include "door/door.h"
#include "os/hangup_signals.h"
#include "support/game_visit.h"
#include "support/input_visit.h"
#include "support/screen_text.h"

namespace {
// Names a parameterised case after its "what" text, so a failure says which case it was.
template <typename Info>
std::string CaseName(const Info& info) {
  std::string name;
  for (char c : std::string(info.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class WatchdogsTest : public InputVisitTest {
 protected:
  // Where text first appears in what the caller received, sequences removed.
  size_t Shown(const std::string& text) const { return WithoutSequences(machine.sent).find(text); }
};

constexpr double kDelay3 = 3 * 18 * 0.0549254;  // Delay(3) in seconds

}  // namespace

struct IdleCase {
  const char* what;
  int hour, minute;
  double lastKeyAt;  // 0: none since the entry began
  double timedOutAt;
};

class KeyboardTimeoutTest : public WatchdogsTest, public testing::WithParamInterface<IdleCase> {};

TEST_P(KeyboardTimeoutTest, Comes301SecondsAfterTheLastKeyThenTheGoodbye) {
  const IdleCase& c = GetParam();
  StartAt(c.hour, c.minute, 0, 60);
  if (c.lastKeyAt > 0) machine.CallerSends("a", c.lastKeyAt);
  EXPECT_EQ(Visit([&] { LineEntry(); }), 0);
  EXPECT_FALSE(returned);
  std::string shown = WithoutSequences(machine.sent);
  size_t timeout = shown.find("Keyboard timeout after 5.0 minutes . . .\a\r\n");
  size_t goodbye = shown.find("Thank you for using KELVAR TRIVIA");
  EXPECT_NE(timeout, std::string::npos);
  EXPECT_NE(goodbye, std::string::npos);
  EXPECT_LT(timeout, goodbye);
  EXPECT_NEAR(Elapsed(), c.timedOutAt + kDelay3 + kGoodbyeHold, 0.01);
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

INSTANTIATE_TEST_SUITE_P(Idle, KeyboardTimeoutTest,
                         testing::Values(IdleCase{"no key", 10, 0, 0, 301},
                                         IdleCase{"a key restarts it", 10, 0, 40, 341},
                                         IdleCase{"an idle spell across midnight", 23, 58, 0, 301}),
                         CaseName<testing::TestParamInfo<IdleCase>>);

TEST_F(WatchdogsTest, AMenuThatAsksAgainIsEndedByTheTimeLimit) {
  StartAt(10, 0, 0, 5);
  int asked = 0;
  Visit([&] {
    for (;;) {
      LineEntry(120);
      ++asked;
    }
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(asked, 1);  // the 10:04 check ends the second question, before its timeout
  EXPECT_NE(Shown("Sorry, but your time has expired!\a\r\n"), std::string::npos);
  EXPECT_EQ(Shown("Keyboard timeout"), std::string::npos);
  // The 10:04:00 refresh leaves one minute; the check of the next pass ends the visit.
  EXPECT_DOUBLE_EQ(Elapsed(), 241 + kGoodbyeHold);
}

class TimeLimitTest : public WatchdogsTest, public testing::WithParamInterface<int> {};

TEST_P(TimeLimitTest, TwoMinutesLeftIsEnoughButOneIsNot) {
  const int minutesLeft = GetParam();
  const bool stays = minutesLeft >= 2;
  StartAt(10, 0, 0, minutesLeft);
  machine.CallerSends("\r", 5);
  Visit([&] { LineEntry(); });
  EXPECT_EQ(returned, stays);
  EXPECT_EQ(Shown("Sorry, but your time has expired!\a") != std::string::npos, !stays);
  EXPECT_EQ(Shown("Thank you for using") != std::string::npos, !stays);
}

INSTANTIATE_TEST_SUITE_P(MinutesLeft, TimeLimitTest, testing::Values(3, 2, 1, 0));

TEST_F(WatchdogsTest, TheLocalVisitKeepsTheLimitsButNotTheLineChecks) {
  door.terminal.isLocal = true;
  Visit([&] { LineEntry(); });
  EXPECT_FALSE(returned);
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 3),
            "                   Keyboard timeout after 5.0 minutes . . .");
  EXPECT_EQ(machine.lineReopens, 0);
  EXPECT_NEAR(Elapsed(), 301 + kDelay3, 0.01);
}

TEST_F(WatchdogsTest, ALocalVisitEndsAtOnceOnATerminationSignal) {
  door.terminal.isLocal = true;
  InstallHangupSignals();
  raise(SIGTERM);
  int code = Visit([&] { LineEntry(); });
  ClearHangupSignal();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_LT(Elapsed(), 1.0);
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

TEST_F(WatchdogsTest, AnIdleLineIsResetUnseenInTwoWindows) {
  struct Case {
    const char* what;
    bool serialDevice;  // else standard I/O, where the reset changes nothing
    std::string typed;
    double typedAt;
    double enterAt;
    int fewest, most;
  };
  const Case cases[] = {
      {"before the first window", true, "", 0, 49, 0, 0},
      {"the first window", true, "", 0, 60, 2, 3},
      {"between the windows", true, "", 0, 100, 2, 3},
      {"both windows", true, "", 0, 120, 4, 6},
      {"a key restarts the idle time", true, "a", 30, 75, 0, 0},
      {"a key in the window ends the resets", true, "a", 51, 100, 1, 1},
      {"standard I/O: before the first window", false, "", 0, 49, 0, 0},
      {"standard I/O: once in the first window", false, "", 0, 60, 1, 1},
      {"standard I/O: once in each window", false, "", 0, 120, 2, 2},
      {"standard I/O: a key restarts the idle time", false, "a", 30, 75, 0, 0},
      {"standard I/O: a key in the window", false, "a", 51, 100, 1, 1},
  };
  for (const Case& c : cases) {
    door.terminal.port.Open({.standardIo = !c.serialDevice, .comPort = 1});
    machine.TakeSent();
    int reopens = machine.lineReopens;
    int closes = machine.lineCloses;
    if (!c.typed.empty()) machine.CallerSends(c.typed, c.typedAt);
    machine.CallerSends("\r", c.enterAt);
    Visit([&] { LineEntry(); });
    EXPECT_TRUE(returned) << c.what;
    EXPECT_EQ(entry.text, c.typed) << c.what;
    EXPECT_GE(machine.lineReopens - reopens, c.fewest) << c.what;
    EXPECT_LE(machine.lineReopens - reopens, c.most) << c.what;
    EXPECT_EQ(machine.lineCloses - closes, machine.lineReopens - reopens) << c.what;
    EXPECT_EQ(WithoutSequences(machine.TakeSent()), c.typed + "\r\n") << c.what;
    EXPECT_FALSE(door.terminal.isLocal) << c.what;
    EXPECT_TRUE(door.terminal.port.IsOpen()) << c.what;
  }
}

// A key typed just after the first window's reset began: a serial device is not read for the
// reset's pause, standard I/O takes the key at once.
TEST_F(WatchdogsTest, AKeyDuringTheIdleResetWaitsOnlyOnASerialDevice) {
  struct Case {
    const char* what;
    bool serialDevice;
    double echoedBy;  // seconds after the entry began
  };
  const Case cases[] = {{"standard I/O", false, 50.6}, {"a serial device", true, 52.0}};
  for (const Case& c : cases) {
    door.terminal.port.Open({.standardIo = !c.serialDevice, .comPort = 1});
    int64_t start = machine.ElapsedMicros();
    machine.timeline.clear();
    machine.CallerSends("b", 50.5);
    machine.CallerSends("\r", 60);
    Visit([&] { LineEntry(); });
    EXPECT_EQ(entry.text, "b") << c.what;
    double echoedAt = -1;
    for (const TestMachine::Event& event : machine.timeline)
      if (echoedAt < 0 && WithoutSequences(event.what) == "b")
        echoedAt = double(event.micros - start) / 1e6;
    EXPECT_GE(echoedAt, 50.5) << c.what;
    EXPECT_LE(echoedAt, c.echoedBy) << c.what;
    if (c.serialDevice) {
      EXPECT_GE(echoedAt, 51.9) << c.what;
    }
  }
}

struct ReopenCase {
  const char* what;
  bool useFossil;
  const char* notice;
};

class ReopenTest : public WatchdogsTest, public testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenTest, ALineThatWillNotReopenEndsTheVisit) {
  const ReopenCase& c = GetParam();
  door.lineSetup.useFossil = c.useFossil;
  if (!c.useFossil) door.terminal.port.Open({.standardIo = false, .comPort = door.ctx.comPort});
  machine.lineAvailable = false;
  Visit([&] { LineEntry(); });
  EXPECT_FALSE(returned);
  EXPECT_NE(ScreenRowText(door.terminal.screen, 10).find(c.notice), std::string::npos);
  EXPECT_TRUE(Exists("DOOR.SYS"));
  EXPECT_NEAR(Elapsed(), 52, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, ReopenTest,
    testing::Values(ReopenCase{"FOSSIL role", true, "Fossil driver not initialized!"},
                    ReopenCase{"serial device", false, "Carrier lost ... Loading Test BBS"}),
    CaseName<testing::TestParamInfo<ReopenCase>>);

struct DropCase {
  const char* what;
  double dropAt;
  bool display;
  bool whileSending;
  const char* row10;
};

class CarrierLossTest : public WatchdogsTest, public testing::WithParamInterface<DropCase> {};

TEST_P(CarrierLossTest, EndsTheVisitOnceWithoutGoodbye) {
  const DropCase& c = GetParam();
  door.terminal.localDisplay = c.display;
  machine.DropCarrier(c.dropAt);
  EXPECT_EQ(Visit([&] {
              if (c.whileSending)
                door.terminal.PrintAt("A question",
                                      {.fg = kWhite, .row = 5, .col = 1, .newLine = true});
              LineEntry();
            }),
            0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 10), c.row10);
  for (int row = 1; row <= 23; ++row) {
    if (row == 10) continue;
    EXPECT_EQ(ScreenRowText(door.terminal.screen, row).find("Carrier lost"), std::string::npos)
        << row;
  }
  EXPECT_EQ(Shown("Thank you"), std::string::npos);
  EXPECT_TRUE(Exists("DOOR.SYS"));
  EXPECT_NEAR(Elapsed(), c.dropAt, 1);
}

const char kCarrierLostRow[] = "                   Carrier lost ... Loading Test BBS";

INSTANTIATE_TEST_SUITE_P(
    Moments, CarrierLossTest,
    testing::Values(DropCase{"waiting for a key", 10, true, false, kCarrierLostRow},
                    DropCase{"after the line was reset", 70, true, false, kCarrierLostRow},
                    DropCase{"sending a screen", 0, true, true, kCarrierLostRow},
                    DropCase{"with the local display off", 10, false, false, ""}),
    CaseName<testing::TestParamInfo<DropCase>>);
