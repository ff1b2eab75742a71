#include "serial/serial_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/process_end.h"
#include "support/test_machine.h"

namespace {

int notifications = 0;
// Set by a test: what the handler does before it ends the process, as the carrier-loss path does.
std::function<void()> duringHandler;

void CountingHandler() {
  ++notifications;
  if (duringHandler) duringHandler();
  throw ProcessEnd{0};
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SerialPort::ResetState();
    SetMachine(&machine);
    notifications = 0;
    duringHandler = nullptr;
  }
  void TearDown() override {
    SerialPort::ResetState();
    SetMachine(nullptr);
  }

  void OpenArmed() {
    int16_t status = 0;
    ASSERT_EQ(SerialPort::Open(1, status, 0, 0, 0, 3, 1), 1);
    SerialPort::SetCarrierLossHandler(CountingHandler);
    SerialPort::ArmCarrierLoss();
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
};

TEST_F(SerialPortTest, OpenReportsTheFossilSignatureOnlyWhenALineOpened) {
  const struct {
    bool lineAvailable;
    int fossil;
    int16_t statusAfter;
    int result;
  } cases[] = {
      {true, 1, SerialPort::kFossilSignature, 1},
      {false, 1, 0, 0},
      {true, 0, 5, 1},  // without the FOSSIL role the word is the interrupt line, left alone
      {false, 0, 5, 0},
  };
  for (const auto& c : cases) {
    SerialPort::ResetState();
    machine.lineAvailable = c.lineAvailable;
    int16_t status = 5;
    EXPECT_EQ(SerialPort::Open(2, status, 0, 0, 0, 3, c.fossil), c.result);
    EXPECT_EQ(status, c.statusAfter);
    EXPECT_EQ(SerialPort::IsOpen(), c.result == 1);
    EXPECT_EQ(machine.lastOpenStandardIo, c.fossil == 1);
    EXPECT_EQ(machine.lastOpenComPort, 2);
  }
}

TEST_F(SerialPortTest, PortResetReopensTheSameLine) {
  int16_t status = 0;
  SerialPort::Open(1, status, 0, 0, 0, 3, 1);
  SerialPort::Close();
  EXPECT_FALSE(SerialPort::IsOpen());
  status = 0;
  EXPECT_EQ(SerialPort::Open(1, status, 0, 0, 0, 3, 1), 1);
  EXPECT_EQ(status, SerialPort::kFossilSignature);
  EXPECT_EQ(machine.lineOpens, 2);
  EXPECT_EQ(machine.lineCloses, 1);
  EXPECT_EQ(machine.lineReopens, 1);
}

TEST_F(SerialPortTest, BytesBothWays) {
  OpenArmed();
  machine.CallerSends("a\r");
  SerialPort::SendString("hello");
  EXPECT_EQ(machine.sent, "hello");
  EXPECT_EQ(SerialPort::DataAvailable(), 1);
  EXPECT_EQ(SerialPort::ReadByte(), 'a');
  EXPECT_EQ(SerialPort::ReadByte(), '\r');
  EXPECT_EQ(SerialPort::ReadByte(), 0);
  EXPECT_EQ(SerialPort::DataAvailable(), 0);
  machine.CallerSends("typed ahead");
  SerialPort::PurgeInput();
  EXPECT_EQ(SerialPort::DataAvailable(), 0);
  EXPECT_EQ(SerialPort::NoCarrier(), 0);
}

TEST_F(SerialPortTest, DroppedCarrierRaisesTheNotificationOnce) {
  const struct {
    const char* name;
    std::function<void()> call;
  } triggers[] = {
      {"SendString", [] { SerialPort::SendString("x"); }},
      {"DataAvailable", [] { SerialPort::DataAvailable(); }},
      {"CheckCarrierNotice", [] { SerialPort::CheckCarrierNotice(); }},
  };
  for (const auto& trigger : triggers) {
    TestMachine fresh;
    SetMachine(&fresh);
    SerialPort::ResetState();
    notifications = 0;
    OpenArmed();
    EXPECT_FALSE(Ends(trigger.call)) << trigger.name;  // carrier still up
    fresh.DropCarrier();
    // The handler's own output meets the dropped carrier too; that is ignored.
    duringHandler = [] {
      SerialPort::SendString("Carrier lost ...");
      EXPECT_EQ(SerialPort::DataAvailable(), 0);
    };
    EXPECT_TRUE(Ends(trigger.call)) << trigger.name;
    duringHandler = nullptr;
    EXPECT_FALSE(Ends(trigger.call)) << trigger.name;
    EXPECT_EQ(notifications, 1) << trigger.name;
    EXPECT_EQ(SerialPort::NoCarrier(), 1);
    SerialPort::ResetState();
  }
}

TEST_F(SerialPortTest, DisarmedOrClosedPortsRaiseNothing) {
  OpenArmed();
  SerialPort::DisarmCarrierLoss();
  machine.DropCarrier();
  EXPECT_FALSE(Ends([] { SerialPort::SendString("x"); }));
  EXPECT_FALSE(Ends([] { SerialPort::CheckCarrierNotice(); }));
  EXPECT_EQ(SerialPort::DataAvailable(), 0);
  EXPECT_EQ(SerialPort::NoCarrier(), 1);
  SerialPort::ArmCarrierLoss();
  SerialPort::Close();
  EXPECT_EQ(SerialPort::NoCarrier(), 0);
  EXPECT_FALSE(Ends([] { SerialPort::SendString("x"); }));
  EXPECT_FALSE(Ends([] { SerialPort::CheckCarrierNotice(); }));
  EXPECT_EQ(SerialPort::DataAvailable(), 0);
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(machine.sent, "");
}

}  // namespace
