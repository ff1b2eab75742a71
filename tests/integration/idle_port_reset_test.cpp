// A caller on standard I/O who sits at a prompt through both idle port reset windows (50-55 and
// 110-115 idle seconds) and presses keys in them. The door holds the real standard I/O line on a
// pseudo-terminal while the test machine's virtual clock runs the idle time, and the line's modes
// are read at every moment the door waits. The reset must change nothing on the line: the
// pseudo-terminal stays raw throughout, a Ctrl-C is an ignored byte rather than a signal key, and
// letters and Enter are taken as the prompt takes them at any other moment, without an echo.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "line/stdio_line.h"
#include "support/door_test.h"
#include "support/pty_pair.h"

namespace {

// Raw as the door holds the line, and without flow control: a Ctrl-S or Ctrl-Q is a key too.
bool RawWithoutFlowControl(const termios& t) {
  return Raw(t) && !(t.c_iflag & IXON);
}

// The test machine with the real standard I/O line on the pty's slave. Each wait of the door first
// reads the line's modes and what the door sent, and types the next key once its moment (seconds
// of virtual time after promptStart) has come; a key typed is left for the door to read before
// time moves on.
class PtyLineMachine : public TestMachine {
 public:
  struct Key {
    double at;
    std::string bytes;
  };
  struct Sample {
    double at;
    bool raw;
  };

  explicit PtyLineMachine(PtyPair& pty) : pty_(pty) {}

  std::unique_ptr<Line> OpenCallerLine(const LineRequest&, LineOpenFailure&) override {
    ++lineOpens;
    return OpenStandardIoLine(pty_.slave, pty_.slave);
  }
  void WaitForInput(Line* line, int seconds) override {
    if (!Observe()) return;
    // A key due before the wait would end ends it, as a key on a real line does.
    double now = ElapsedSeconds() - promptStart;
    if (next_ < keys.size() && keys[next_].at < now + seconds) {
      TestMachine::Sleep(static_cast<int64_t>((keys[next_].at - now) * 1e6), line);
      Observe();
      return;
    }
    TestMachine::WaitForInput(line, seconds);
  }
  void WaitForLine(const Line* line, int64_t micros) override {
    if (Observe()) TestMachine::WaitForLine(line, micros);
  }
  void Sleep(int64_t micros, const Line* line) override {
    Observe();
    TestMachine::Sleep(micros, line);
  }

  double promptStart = 0;
  std::vector<Key> keys;         // typed in this order
  std::vector<Sample> samples;   // the line's modes at each wait
  std::string received;          // every byte the door sent the caller
  size_t receivedBeforeKey = 0;  // received's length when the last key was typed

 private:
  // Samples the line and types a key that is due; false when the door has a key to read now.
  bool Observe() {
    Drain();
    double now = ElapsedSeconds() - promptStart;
    termios t{};
    tcgetattr(pty_.slave, &t);
    samples.push_back({now, RawWithoutFlowControl(t)});
    if (Readable(0)) return false;
    if (next_ < keys.size() && now >= keys[next_].at) {
      receivedBeforeKey = received.size();
      pty_.Send(keys[next_++].bytes);
      return !Readable(1000);
    }
    return true;
  }
  bool Readable(int ms) const {
    pollfd p{pty_.slave, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }
  void Drain() {
    for (;;) {
      pollfd p{pty_.master, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return;
      char buffer[4096];
      ssize_t n = read(pty_.master, buffer, sizeof buffer);
      if (n <= 0) return;
      received.append(buffer, static_cast<size_t>(n));
    }
  }

  PtyPair& pty_;
  size_t next_ = 0;
};

class IdlePortResetOnATerminal : public DoorTest {
 protected:
  IdlePortResetOnATerminal() {
    pty.Cook();
    handedOver = pty.Settings();
  }

  // A remote ANSI caller on standard I/O with the carrier watch armed, as start-up leaves a
  // DOOR.SYS call with "/FD".
  void Connect() {
    session.ctx.dropFileKind = DropFileKind::DoorSys;
    session.ctx.dropFilePath = "DOOR.SYS";
    session.terminal.localDisplay = true;
    session.terminal.ansiDetected = true;
    session.terminal.useColor = true;
    session.terminal.isLocal = false;
    session.terminal.cursorRow = 1;
    session.terminal.cursorCol = 1;
    ptyMachine.SetNow(1994, 12, 21, 10, 0, 0);
    session.ctx.logonMinute = 600;
    session.timeAccount.doorStartMinute = 600;
    session.ctx.minutesLeftAtEntry = 60;
    session.RefreshStatus();
    session.lineSetup.opened = session.terminal.port.Open({.standardIo = true});
    session.terminal.port.SetCarrierLossHandler([this] { session.CarrierLost(); });
    session.terminal.port.ArmCarrierLoss();
  }

  PtyPair pty;
  termios handedOver{};
  PtyLineMachine ptyMachine{pty};
  Door session{ptyMachine, Setup()};
};

}  // namespace

TEST_F(IdlePortResetOnATerminal, KeysInTheResetWindowsAreTakenAsAtAnyOtherMoment) {
  Connect();
  ASSERT_TRUE(session.lineSetup.opened);
  ptyMachine.promptStart = ptyMachine.ElapsedSeconds();
  // Ctrl-C in the first window is a control byte the Enter prompt ignores, and no key, so the idle
  // time runs on into the second window, where letters and Enter come.
  ptyMachine.keys = {{51.5, "\x03"}, {111.5, "qzx\r"}};
  bool returned = false;
  Run(session, [&] {
    session.PressEnter();
    returned = true;
  });
  ASSERT_TRUE(returned) << "the prompt did not end:\n" << ptyMachine.received;
  double ended = ptyMachine.ElapsedSeconds() - ptyMachine.promptStart;
  EXPECT_GE(ended, 111.5) << "the Ctrl-C ended the prompt";
  EXPECT_LT(ended, 116.0) << "Enter did not end the prompt";
  std::string afterKeys = ptyMachine.received.substr(ptyMachine.receivedBeforeKey);
  EXPECT_EQ(afterKeys.find("qzx"), std::string::npos) << "the letters were echoed";
  EXPECT_EQ(ptyMachine.received.find("^C"), std::string::npos) << "the Ctrl-C was echoed";

  // The line was raw at every moment the door waited, in both windows as anywhere else.
  int inFirst = 0, inSecond = 0;
  for (const auto& sample : ptyMachine.samples) {
    EXPECT_TRUE(sample.raw) << "the line was not raw " << sample.at << " s into the prompt";
    if (sample.at >= 50 && sample.at <= 55) ++inFirst;
    if (sample.at >= 110 && sample.at <= 115) ++inSecond;
  }
  EXPECT_GE(inFirst, 2) << "the line was not read through the first window";
  EXPECT_GE(inSecond, 1) << "the line was not read in the second window";
  EXPECT_TRUE(RawWithoutFlowControl(pty.Settings()));

  // The BBS gets its line back in the modes it handed over.
  session.terminal.port.Close();
  EXPECT_TRUE(SameSettings(pty.Settings(), handedOver));
}
