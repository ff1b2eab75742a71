#include "door/caller_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/process_end.h"
#include "support/test_machine.h"

namespace {

class CallerPortTest : public ::testing::Test {
 protected:
  // Opens the port's line with the carrier watch armed; the handler counts its calls, runs
  // duringHandler and ends the process, as the carrier-loss path does.
  void OpenArmed(CallerPort& target) {
    ASSERT_TRUE(target.Open({.standardIo = true, .comPort = 1}));
    target.SetCarrierLossHandler([this] {
      ++notifications;
      if (duringHandler) duringHandler();
      throw ProcessEnd{0};
    });
    target.ArmCarrierLoss();
  }

  // Whether the call ended the process.
  static bool Ends(const std::function<void()>& call) {
    try {
      call();
    } catch (const ProcessEnd&) {
      return true;
    }
    return false;
  }

  TestMachine machine;
  CallerPort port{machine};
  int notifications = 0;
  // Set by a test: what the handler does before it ends the process.
  std::function<void()> duringHandler;
};

TEST_F(CallerPortTest, OpenAsksTheMachineForTheLineStartUpNames) {
  const struct {
    bool lineAvailable;
    bool standardIo;
    bool opened;
  } cases[] = {
      {true, true, true},
      {false, true, false},
      {true, false, true},
      {false, false, false},
  };
  for (const auto& c : cases) {
    CallerPort fresh(machine);
    machine.lineAvailable = c.lineAvailable;
    EXPECT_EQ(fresh.Open({.standardIo = c.standardIo, .comPort = 2}), c.opened);
    EXPECT_EQ(fresh.IsOpen(), c.opened);
    EXPECT_EQ(machine.lastOpenStandardIo, c.standardIo);
    EXPECT_EQ(machine.lastOpenComPort, 2);
  }
}

TEST_F(CallerPortTest, OpeningAgainGivesTheHeldLineBackFirst) {
  ASSERT_TRUE(port.Open({.standardIo = true, .comPort = 1}));
  ASSERT_TRUE(port.Open({.standardIo = false, .comPort = 2}));
  EXPECT_EQ(machine.lineOpens, 2);
  EXPECT_EQ(machine.lineCloses, 1);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(machine.lineCloses, 2);
}

TEST_F(CallerPortTest, PortResetTakesTheSameLineAgain) {
  ASSERT_TRUE(port.Open({.standardIo = true, .comPort = 1}));
  port.Release();
  EXPECT_TRUE(port.Reacquire());
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(machine.lineOpens, 1);
  EXPECT_EQ(machine.lineCloses, 1);
  EXPECT_EQ(machine.lineReopens, 1);
  // A line that cannot be taken again has lost the caller.
  machine.lineAvailable = false;
  port.Release();
  EXPECT_FALSE(port.Reacquire());
}

TEST_F(CallerPortTest, BytesBothWays) {
  OpenArmed(port);
  machine.CallerSends("a\r");
  port.SendString("hello");
  EXPECT_EQ(machine.sent, "hello");
  EXPECT_EQ(port.DataAvailable(), 1);
  EXPECT_EQ(port.ReadByte(), 'a');
  EXPECT_EQ(port.ReadByte(), '\r');
  EXPECT_EQ(port.ReadByte(), 0);
  EXPECT_EQ(port.DataAvailable(), 0);
  machine.CallerSends("typed ahead");
  EXPECT_EQ(port.ReadByte(), 't');
  port.PurgeInput();
  EXPECT_EQ(port.DataAvailable(), 0);
  EXPECT_EQ(port.NoCarrier(), 0);
}

// The passes of GetInput: the line is asked only what the port does not know since the call began
// or its last wait; what arrives meanwhile is taken after the next wait, a hang-up likewise.
TEST_F(CallerPortTest, PassesAskTheLineOnlyWhatTheyDoNotKnow) {
  ASSERT_TRUE(port.Open({.standardIo = true, .comPort = 1}));
  port.BeginPasses();
  machine.CallerSends("ab");
  EXPECT_EQ(port.PassByte(), 'a');  // one read took both
  EXPECT_EQ(port.PassByte(), 'b');
  machine.CallerSends("c");
  EXPECT_EQ(port.PassByte(), 0);  // the line was drained: the wait comes first
  port.PassWaitEnded();
  EXPECT_EQ(port.PassByte(), 'c');
  port.PassWaitEnded();
  EXPECT_EQ(port.PassByte(), 0);  // a wait that ended without a byte

  // A hang-up: told by the read after a wait, and by the full ask of a call's first pass even
  // with bytes still in the buffer.
  machine.DropCarrier();
  port.PassWaitEnded();
  EXPECT_EQ(port.PassByte(), -1);
  TestMachine other;
  CallerPort typedAhead(other);
  ASSERT_TRUE(typedAhead.Open({.standardIo = true, .comPort = 1}));
  other.CallerSends("xy");
  typedAhead.BeginPasses();
  EXPECT_EQ(typedAhead.PassByte(), 'x');
  other.DropCarrier();
  typedAhead.BeginPasses();
  EXPECT_EQ(typedAhead.PassByte(), -1);
}

TEST_F(CallerPortTest, DroppedCarrierRaisesTheNotificationOnce) {
  const struct {
    const char* name;
    std::function<void(CallerPort&)> call;
  } triggers[] = {
      {"SendString", [](CallerPort& target) { target.SendString("x"); }},
      {"DataAvailable", [](CallerPort& target) { target.DataAvailable(); }},
      {"CheckCarrierNotice", [](CallerPort& target) { target.CheckCarrierNotice(); }},
  };
  for (const auto& trigger : triggers) {
    TestMachine ownMachine;
    CallerPort fresh(ownMachine);
    notifications = 0;
    OpenArmed(fresh);
    auto call = [&] { trigger.call(fresh); };
    EXPECT_FALSE(Ends(call)) << trigger.name;  // carrier still up
    ownMachine.DropCarrier();
    // The handler's own output meets the dropped carrier too; that is ignored.
    duringHandler = [&] {
      fresh.SendString("Carrier lost ...");
      EXPECT_EQ(fresh.DataAvailable(), 0);
    };
    EXPECT_TRUE(Ends(call)) << trigger.name;
    duringHandler = nullptr;
    EXPECT_FALSE(Ends(call)) << trigger.name;
    EXPECT_EQ(notifications, 1) << trigger.name;
    EXPECT_EQ(fresh.NoCarrier(), 1);
  }
}

TEST_F(CallerPortTest, DisarmedOrClosedPortsRaiseNothing) {
  OpenArmed(port);
  port.DisarmCarrierLoss();
  machine.DropCarrier();
  EXPECT_FALSE(Ends([&] { port.SendString("x"); }));
  EXPECT_FALSE(Ends([&] { port.CheckCarrierNotice(); }));
  EXPECT_EQ(port.DataAvailable(), 0);
  EXPECT_EQ(port.NoCarrier(), 1);
  port.ArmCarrierLoss();
  port.Close();
  EXPECT_EQ(port.NoCarrier(), 0);
  EXPECT_FALSE(Ends([&] { port.SendString("x"); }));
  EXPECT_FALSE(Ends([&] { port.CheckCarrierNotice(); }));
  EXPECT_EQ(port.DataAvailable(), 0);
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(machine.sent, "");
}

}  // namespace
