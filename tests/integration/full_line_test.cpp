// A caller who stops reading: the line is full while the door sends. The watchdogs go on (the
// time limit, the inactivity timeout), the sysop's monitor is served, a line that takes nothing
// for a minute is a lost carrier, and the goodbye waits for the line a minute at most.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "core/monitor_protocol.h"
#include "door/door.h"
#include "os/monitor_socket.h"
#include "support/game_visit.h"
#include "support/input_visit.h"
#include "support/screen_text.h"

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr double kDelay3 = 3 * 18 * 0.0549254;  // Delay(3) in seconds

class FullLineTest : public InputVisitTest {
 protected:
  bool Sent(const std::string& text) const {
    return WithoutSequences(machine.sent).find(text) != std::string::npos;
  }
  bool OnScreen(const std::string& text) const {
    for (int row = 1; row <= 25; ++row)
      if (ScreenRowText(door.terminal.screen, row).find(text) != std::string::npos) return true;
    return false;
  }
};

struct FullCase {
  const char* what;
  int second;          // the visit starts at 10:00:second
  int minutesLeft;     // 2: the time limit acts at 10:01:00
  int idleBefore;      // seconds since the caller's last key when the send begins
  double fullFor;      // the line is full from the start of the send for this long
  const char* notice;  // what the watchdog says, "" for none
  bool goodbyeSeen;    // the caller gets the notice and the goodbye
  double endsAt;
};

class WhileTheLineIsFull : public FullLineTest, public testing::WithParamInterface<FullCase> {};

TEST_P(WhileTheLineIsFull, TheWatchdogsEndTheVisit) {
  const FullCase& c = GetParam();
  StartAt(10, 0, c.second, c.minutesLeft);
  door.input.lastKeyTime = door.ClockSeconds() - c.idleBefore;
  machine.LineFull(0, c.fullFor);
  EXPECT_EQ(
      Visit([&] { door.terminal.PrintAt("A SCREEN THE CALLER NEVER READS", {.newLine = true}); }),
      0);
  EXPECT_FALSE(returned);
  EXPECT_GT(machine.roomWaits, 0);
  if (*c.notice != '\0') {
    EXPECT_EQ(Sent(c.notice), c.goodbyeSeen);
  }
  EXPECT_EQ(Sent("Thank you for using KELVAR TRIVIA"), c.goodbyeSeen);
  // Lost the carrier: the sysop is told so.
  EXPECT_EQ(OnScreen("Carrier lost"), !c.goodbyeSeen);
  EXPECT_NEAR(Elapsed(), c.endsAt, 0.01);
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

INSTANTIATE_TEST_SUITE_P(
    Full, WhileTheLineIsFull,
    testing::Values(
        // At 10:01:00 the notice waits for the line, which takes it at 40 s; the goodbye, then
        // its hold.
        FullCase{"the time limit comes and the caller reads again", 30, 2, 0, 40,
                 "Sorry, but your time has expired!", true, 40 + kGoodbyeHold},
        // The notice's send waits its minute, from 30 s, then the carrier counts as lost.
        FullCase{"the time limit comes and the line stays full", 30, 2, 0, kForever, "", false, 90},
        FullCase{"the inactivity timeout comes and the caller reads again", 0, 60, 290, 20,
                 "Keyboard timeout after 5.0 minutes . . .", true, 20 + kDelay3 + kGoodbyeHold},
        FullCase{"a line that takes nothing for a minute is a lost carrier", 0, 60, 0, kForever, "",
                 false, 60}),
    [](const testing::TestParamInfo<FullCase>& instance) {
      std::string name;
      for (char ch : std::string(instance.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// The goodbye on a full line: it goes out when the line takes it and has sent it, then stays a
// second; on a line that never takes it the door ends a minute after the goodbye began, the drop
// file written.
TEST_F(FullLineTest, TheGoodbyeWaitsForTheLineAMinuteAtMost) {
  const struct {
    double fullFor;
    double unsentFor;  // what the line took stays unsent this long
    bool seen;
    double endsAt;
  } cases[] = {{0, 0, true, kGoodbyeHold},
               {5, 0, true, 5 + kGoodbyeHold},
               {0, 3, true, 3 + kGoodbyeHold},
               // A line that sends nothing more for ten seconds: the caller has gone.
               {0, kForever, true, 10},
               {kForever, 0, false, 60}};
  for (const auto& c : cases) {
    TestMachine local;
    Door session(local, Setup());
    session.ctx = door.ctx;
    session.identity = door.identity;
    session.lineSetup = door.lineSetup;
    session.timeAccount = door.timeAccount;
    session.input.lastKeyTime = door.input.lastKeyTime;
    ConnectCaller(session, {.recordOpened = true});
    local.LineFull(0, c.fullFor);
    local.unsentSeconds = c.unsentFor;
    EXPECT_EQ(Run(session, [&] { session.ExitDoor(Goodbye::kShow); }), 0);
    EXPECT_EQ(WithoutSequences(local.sent).find("Thank you for using") != std::string::npos, c.seen)
        << c.fullFor;
    EXPECT_NEAR(local.ElapsedSeconds(), c.endsAt, 0.03) << c.fullFor << " " << c.unsentFor;
    EXPECT_TRUE(Exists("DOOR.SYS"));
  }
}

// The sysop attaches a monitor while the door waits for a full line: the monitor is welcomed and
// shows the screen as it stands.
TEST_F(FullLineTest, AMonitorAttachesWhileTheLineIsFull) {
  const std::string run = dir + "/.kelvar";
  machine.hasConsole = false;
  machine.OfferMonitor(run);
  door.RefreshStatus();  // offers the socket
  ASSERT_TRUE(machine.monitor->IsOpen());
  MonitorLink link;
  bool welcomed = false;
  double framedAt = -1;
  TextScreen shown;
  machine.onRender = [&](const TextScreen&) {
    if (link.Fd() < 0) {
      RunDirectory runDir;
      std::string problem;
      if (runDir.OpenExisting(run, problem) &&
          link.Connect(runDir, MonitorSocketName(door.ctx.nodeNumber, getpid()), problem))
        link.Send(MonitorHello{});
      return;
    }
    DoorReport report;
    while (link.Receive(report) == MonitorLink::Got::kReport) {
      if (std::holds_alternative<DoorWelcome>(report)) welcomed = true;
      if (auto* frame = std::get_if<DoorFrame>(&report)) {
        shown = frame->screen;
        if (framedAt < 0) framedAt = machine.ElapsedSeconds();
      }
    }
  };
  machine.LineFull(0, 30);
  machine.DropCarrier(31);
  Visit([&] {
    door.terminal.PrintAt("THE SCREEN THAT FILLS THE LINE", {.row = 5, .col = 1});
    door.terminal.Delay(60);
  });
  EXPECT_TRUE(welcomed);
  EXPECT_GE(framedAt, 0);
  EXPECT_LT(framedAt, 30);
  EXPECT_NE(ScreenRowText(shown, 5).find("THE SCREEN THAT FILLS THE LINE"), std::string::npos);
}

}  // namespace
