// The real caller lines on pseudo-terminals, pipes and a fake serial device: the bytes both ways,
// the settings held and given back, and every sign of a hang-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "line/serial_device_line.h"
#include "line/stdio_line.h"
#include "os/hangup_signals.h"
#include "support/hangup_child.h"
#include "support/pty_pair.h"

namespace {

// Up to want bytes the line receives, read chunk bytes at a time, waiting at most a second for
// each.
std::string ReadFromLine(Line& line, size_t want, size_t chunk = 64) {
  std::string got;
  char buffer[64];
  while (got.size() < want) {
    long n = line.Read(buffer, std::min(chunk, sizeof buffer));
    if (n < 0) break;
    if (n == 0) {
      pollfd p{line.WaitFd(), POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      continue;
    }
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Waits up to a second for input to reach the line.
bool WaitForData(const Line& line) {
  pollfd p{line.WaitFd(), POLLIN, 0};
  return poll(&p, 1, 1000) > 0;
}

class SerialLines : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHangupSignals();
    ClearHangupSignal();
    ASSERT_FALSE(pty.path.empty());
  }
  void TearDown() override { ClearHangupSignal(); }

  PtyPair pty;
};

TEST_F(SerialLines, DeviceLineHoldsDtrWhileHeldAndGivesTheBbsItsOwnSettingsBack) {
  pty.Cook(HUPCL);
  termios before = pty.Settings();
  auto line = OpenSerialDeviceLine(pty.path);
  ASSERT_NE(line, nullptr);
  termios open = pty.Settings();
  EXPECT_TRUE(Raw(open));
  EXPECT_FALSE(open.c_cflag & HUPCL);
  EXPECT_TRUE((open.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
  // The idle port reset: the BBS's settings, but DTR stays up.
  line->Release();
  termios released = pty.Settings();
  EXPECT_TRUE(SameSettings(released, before));
  EXPECT_EQ(released.c_cflag, before.c_cflag & ~static_cast<tcflag_t>(HUPCL));
  EXPECT_TRUE(line->Reacquire());
  EXPECT_TRUE(Raw(pty.Settings()));
  // Letting go of the port for good gives back exactly what the BBS handed over.
  line.reset();
  termios after = pty.Settings();
  EXPECT_TRUE(SameSettings(after, before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(SerialLines, BytesPassUnchangedBothWays) {
  const std::string in("A\r\n\r\0\x11\x13\xff", 8);
  const std::string out("line\r\nnext\n\x1b[6n\xdb", 16);
  for (bool device : {true, false}) {
    PtyPair fresh;
    fresh.Cook();
    auto line =
        device ? OpenSerialDeviceLine(fresh.path) : OpenStandardIoLine(fresh.slave, fresh.slave);
    ASSERT_NE(line, nullptr) << device;
    EXPECT_TRUE(line->Write(out)) << device;
    EXPECT_EQ(fresh.Received(out.size()), out) << device;
    // XON and XOFF are the device's flow control there, never caller bytes.
    std::string typed = device ? std::string("A\r\n\r\0\xff", 6) : in;
    fresh.Send(typed);
    // Read a few bytes at a time: what does not fit waits for the next read.
    EXPECT_EQ(ReadFromLine(*line, typed.size(), 3), typed) << device;
  }
}

TEST_F(SerialLines, PurgeDiscardsWhatWasTypedAhead) {
  auto line = OpenSerialDeviceLine(pty.path);
  ASSERT_NE(line, nullptr);
  pty.Send("typed ahead");
  ASSERT_TRUE(WaitForData(*line));
  line->Purge();
  char byte = 0;
  EXPECT_EQ(line->Read(&byte, 1), 0);
  EXPECT_TRUE(line->CarrierPresent());
  pty.Send("x");
  EXPECT_EQ(ReadFromLine(*line, 1), "x");
}

TEST_F(SerialLines, HangUpIsALostCarrier) {
  const struct {
    const char* name;
    bool device;
    bool bySignal;
  } cases[] = {
      {"device, master closed", true, false},
      {"device, SIGHUP", true, true},
      {"standard I/O, master closed", false, false},
      {"standard I/O, SIGHUP", false, true},
  };
  for (const auto& c : cases) {
    ClearHangupSignal();
    PtyPair fresh;
    auto line =
        c.device ? OpenSerialDeviceLine(fresh.path) : OpenStandardIoLine(fresh.slave, fresh.slave);
    ASSERT_NE(line, nullptr) << c.name;
    EXPECT_TRUE(line->CarrierPresent()) << c.name;
    if (c.bySignal)
      raise(SIGHUP);
    else
      fresh.CloseMaster();
    EXPECT_FALSE(line->CarrierPresent()) << c.name;
    char byte = 0;
    EXPECT_EQ(line->Read(&byte, 1), -1) << c.name;
    EXPECT_FALSE(line->Write("goodbye")) << c.name;
  }
}

TEST_F(SerialLines, StandardIoNeedsATerminalSocketOrPipe) {
  int null = open("/dev/null", O_RDWR);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  EXPECT_EQ(OpenStandardIoLine(null, null), nullptr);
  EXPECT_EQ(OpenStandardIoLine(in[0], null), nullptr);
  {
    auto line = OpenStandardIoLine(in[0], out[1]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->WaitFd(), in[0]);
    EXPECT_TRUE(line->Write("to caller"));
    char buffer[16] = {};
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(read(out[0], buffer, sizeof buffer))),
              "to caller");
    ASSERT_EQ(write(in[1], "y", 1), 1);
    EXPECT_EQ(ReadFromLine(*line, 1), "y");
    // EOF on the input, and a reader gone from the output, are hang-ups.
    close(in[1]);
    EXPECT_FALSE(line->CarrierPresent());
    close(out[0]);
    EXPECT_FALSE(line->Write("x"));
  }
  close(in[0]);
  close(out[1]);
  close(null);
}

// The idle port reset lets go of the line and takes it again; on standard I/O that must change
// nothing, or the pseudo-terminal would be cooked for the pause (Ctrl-C a SIGINT, keys echoed).
TEST_F(SerialLines, StandardIoTerminalStaysRawAndNonBlockingUntilTheLineIsGone) {
  pty.Cook();
  termios before = pty.Settings();
  int flagsBefore = fcntl(pty.slave, F_GETFL);
  auto line = OpenStandardIoLine(pty.slave, pty.slave);
  ASSERT_NE(line, nullptr);
  termios open = pty.Settings();
  int flagsOpen = fcntl(pty.slave, F_GETFL);
  line->Release();
  termios released = pty.Settings();
  int flagsReleased = fcntl(pty.slave, F_GETFL);
  EXPECT_TRUE(line->Reacquire());
  termios reacquired = pty.Settings();
  line.reset();
  EXPECT_TRUE(Raw(open));
  EXPECT_TRUE(flagsOpen & O_NONBLOCK);
  EXPECT_TRUE(SameSettings(released, open));
  EXPECT_EQ(flagsReleased, flagsOpen);
  EXPECT_TRUE(SameSettings(reacquired, open));
  // The line is gone: the settings and file status flags the BBS handed over are back.
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flagsBefore);
  EXPECT_FALSE(flagsBefore & O_NONBLOCK);
}

// A process that ends while it holds lines (std::exit skips their destructors) still gives every
// descriptor back, however many lines it held and whichever it had let go of already.
TEST_F(SerialLines, StandardIoDescriptorsAreRestoredWhenTheProcessExits) {
  PtyPair second;
  pty.Cook();
  second.Cook();
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  termios before = pty.Settings(), secondBefore = second.Settings();
  int flagsBefore = fcntl(pty.slave, F_GETFL), secondFlagsBefore = fcntl(second.slave, F_GETFL);
  int inFlagsBefore = fcntl(in[0], F_GETFL), outFlagsBefore = fcntl(out[1], F_GETFL);
  pid_t child = fork();
  if (child == 0) {
    // Kept where the leak checker sees them: the process ends holding them.
    static Line* first = OpenStandardIoLine(pty.slave, pty.slave).release();
    auto given = OpenStandardIoLine(second.slave, second.slave);
    static Line* third = OpenStandardIoLine(in[0], out[1]).release();
    bool held = first != nullptr && given != nullptr && third != nullptr && Raw(pty.Settings()) &&
                Raw(second.Settings()) && (fcntl(in[0], F_GETFL) & O_NONBLOCK) &&
                (fcntl(out[1], F_GETFL) & O_NONBLOCK);
    given.reset();
    std::exit(held ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flagsBefore);
  EXPECT_TRUE(SameSettings(second.Settings(), secondBefore));
  EXPECT_EQ(fcntl(second.slave, F_GETFL), secondFlagsBefore);
  EXPECT_EQ(fcntl(in[0], F_GETFL), inFlagsBefore);
  EXPECT_EQ(fcntl(out[1], F_GETFL), outFlagsBefore);
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

// A hang-up signal is held back at every moment except the door's waits, so that none arrives
// between testing the flag and starting to wait; one that came before a write waiting for room on
// a full line, or comes while it waits, ends that write at once.
TEST_F(SerialLines, AHangupSignalEndsAWriteToAFullLineWheneverItComes) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_TRUE(sigismember(&mask, SIGHUP));
  EXPECT_TRUE(sigismember(&mask, SIGTERM));

  for (bool before : {true, false}) {
    PtyPair caller;
    caller.Cook();
    std::unique_ptr<Line> line;
    auto fill = [&] {
      line = OpenStandardIoLine(caller.slave, caller.slave);
      if (!line) return false;
      // The caller stops reading: the line is full before the door writes to it (the terminal
      // moves bytes on to its other side a moment after they are written, so until a pause
      // brings no more room). The line holds the descriptor non-blocking.
      char block[1024] = {};
      for (bool took = true; took; usleep(50'000)) {
        took = false;
        for (size_t size = sizeof block; size > 0; size /= 2) {
          while (write(caller.slave, block, size) > 0) took = true;
        }
      }
      return true;
    };
    EXPECT_TRUE(HangupEndsTheWait(before, fill, [&] { line->Write("more"); }))
        << (before ? "the signal came before" : "the signal comes during");
  }
}

TEST_F(SerialLines, DevicePathAndUnusableDevices) {
  EXPECT_EQ(SerialDevicePathFor(1, ""), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePathFor(2, "/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePathFor(4, ""), "/dev/ttyS3");
  EXPECT_EQ(OpenSerialDeviceLine("/nonexistent/tty"), nullptr);
  EXPECT_EQ(OpenSerialDeviceLine("/dev/null"), nullptr);
}

}  // namespace
