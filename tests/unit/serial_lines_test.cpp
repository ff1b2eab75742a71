#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux_machine.h"
#include "platform/process_end.h"
#include "serial/hangup_signals.h"
#include "serial/serial_device_line.h"
#include "serial/serial_port.h"
#include "serial/stdio_line.h"
#include "support/test_machine.h"

namespace {

// A pseudo-terminal pair: the test plays the caller on the master side.
struct Pty {
  Pty() {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~Pty() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  // The slave in cooked mode, as a BBS hands it over.
  void Cook(tcflag_t extraCflag = 0) {
    termios t{};
    tcgetattr(slave, &t);
    t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag |= extraCflag;
    tcsetattr(slave, TCSANOW, &t);
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Up to want bytes the line sent, waiting at most a second.
  std::string Received(size_t want) const {
    std::string got;
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  int master = -1;
  int slave = -1;
  std::string path;
};

bool Raw(const termios& t) {
  return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (ICRNL | INLCR | IGNCR)) &&
         !(t.c_oflag & OPOST) && (t.c_cflag & CSIZE) == CS8 && t.c_cc[VMIN] == 1 &&
         t.c_cc[VTIME] == 0;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag;
}

// Waits up to a second for a byte to reach the line.
bool WaitForData(CallerLine& line) {
  pollfd p{line.PollFd(), POLLIN, 0};
  poll(&p, 1, 1000);
  return line.HasData();
}

// Every byte the line has received.
std::string Drain(CallerLine& line) {
  std::string got;
  for (int b = line.ReadByte(); b >= 0; b = line.ReadByte()) got += static_cast<char>(b);
  return got;
}

// Puts descriptors on standard input and output for the life of the object. Nothing may be
// printed meanwhile, so tests keep their checks until it is gone.
class StandardIoSwap {
 public:
  StandardIoSwap(int in, int out) : savedIn_(dup(0)), savedOut_(dup(1)) {
    std::fflush(stdout);
    dup2(in, 0);
    dup2(out, 1);
  }
  ~StandardIoSwap() {
    dup2(savedIn_, 0);
    dup2(savedOut_, 1);
    close(savedIn_);
    close(savedOut_);
  }

 private:
  int savedIn_;
  int savedOut_;
};

class SerialLines : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHangupSignals();
    ClearHangupSignal();
    ASSERT_FALSE(pty.path.empty());
  }
  void TearDown() override { ClearHangupSignal(); }

  Pty pty;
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
  line->Close();
  termios closed = pty.Settings();
  EXPECT_TRUE(SameSettings(closed, before));
  EXPECT_EQ(closed.c_cflag, before.c_cflag & ~static_cast<tcflag_t>(HUPCL));
  EXPECT_TRUE(line->Reopen());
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
    Pty fresh;
    fresh.Cook();
    std::string got, sent;
    bool wrote = false;
    {
      StandardIoSwap swap(fresh.slave, fresh.slave);
      auto line = device ? OpenSerialDeviceLine(fresh.path) : OpenStandardIoLine();
      if (line) {
        wrote = line->Write(out);
        sent = fresh.Received(out.size());
        // XON and XOFF are the device's flow control there, never caller bytes.
        std::string typed = device ? std::string("A\r\n\r\0\xff", 6) : in;
        fresh.Send(typed);
        while (got.size() < typed.size() && WaitForData(*line)) got += Drain(*line);
      }
    }
    EXPECT_TRUE(wrote) << device;
    EXPECT_EQ(sent, out) << device;
    EXPECT_EQ(got, device ? std::string("A\r\n\r\0\xff", 6) : in) << device;
  }
}

TEST_F(SerialLines, PurgeDiscardsWhatWasTypedAhead) {
  auto line = OpenSerialDeviceLine(pty.path);
  ASSERT_NE(line, nullptr);
  pty.Send("typed ahead");
  ASSERT_TRUE(WaitForData(*line));
  line->Purge();
  EXPECT_FALSE(line->HasData());
  EXPECT_EQ(line->ReadByte(), -1);
  EXPECT_TRUE(line->CarrierPresent());
  pty.Send("x");
  ASSERT_TRUE(WaitForData(*line));
  EXPECT_EQ(line->ReadByte(), 'x');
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
    Pty fresh;
    bool carrierBefore = false, carrierAfter = true, wroteAfter = true, dataAfter = true;
    {
      StandardIoSwap swap(fresh.slave, fresh.slave);
      auto line = c.device ? OpenSerialDeviceLine(fresh.path) : OpenStandardIoLine();
      if (line) {
        carrierBefore = line->CarrierPresent();
        if (c.bySignal)
          raise(SIGHUP);
        else
          fresh.CloseMaster();
        carrierAfter = line->CarrierPresent();
        dataAfter = line->HasData();
        wroteAfter = line->Write("goodbye");
      }
    }
    EXPECT_TRUE(carrierBefore) << c.name;
    EXPECT_FALSE(carrierAfter) << c.name;
    EXPECT_FALSE(dataAfter) << c.name;
    EXPECT_FALSE(wroteAfter) << c.name;
  }
}

// A test machine whose caller line is a real serial device line.
class DeviceMachine : public TestMachine {
 public:
  explicit DeviceMachine(const std::string& path) : line_(OpenSerialDeviceLine(path)) {}
  CallerLine* OpenCallerLine(int, bool) override { return line_.get(); }

 private:
  std::unique_ptr<CallerLine> line_;
};

int notifications = 0;
void CountingHandler() {
  ++notifications;
  throw ProcessEnd{0};
}

TEST_F(SerialLines, DroppedLineRaisesTheNotificationThroughTheSerialPort) {
  DeviceMachine machine(pty.path);
  SetMachine(&machine);
  SerialPort::ResetState();
  notifications = 0;
  int16_t irq = 0;
  ASSERT_EQ(SerialPort::Open(1, irq, 0, 0, 0, 3, 0), 1);
  SerialPort::SetCarrierLossHandler(CountingHandler);
  SerialPort::ArmCarrierLoss();
  SerialPort::SendString("hello");
  EXPECT_EQ(pty.Received(5), "hello");
  EXPECT_EQ(SerialPort::NoCarrier(), 0);
  pty.CloseMaster();
  EXPECT_EQ(SerialPort::NoCarrier(), 1);
  EXPECT_THROW(SerialPort::SendString("lost"), ProcessEnd);
  EXPECT_EQ(notifications, 1);
  SerialPort::ResetState();
  SetMachine(nullptr);
}

TEST_F(SerialLines, StandardIoNeedsATerminalSocketOrPipe) {
  int null = open("/dev/null", O_RDWR);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  bool nullUsable = true, pipesUsable = false, wrote = false, eofIsHangUp = false;
  bool closedReaderIsHangUp = false;
  std::string got, sent;
  {
    StandardIoSwap swap(null, null);
    nullUsable = OpenStandardIoLine() != nullptr;
  }
  {
    StandardIoSwap swap(in[0], out[1]);
    auto line = OpenStandardIoLine();
    pipesUsable = line != nullptr;
    if (line) {
      wrote = line->Write("to caller");
      char buffer[16] = {};
      sent.assign(buffer, static_cast<size_t>(read(out[0], buffer, sizeof buffer)));
      ASSERT_EQ(write(in[1], "y", 1), 1);
      if (WaitForData(*line)) got = Drain(*line);
      close(in[1]);
      eofIsHangUp = !line->CarrierPresent();
      close(out[0]);
      closedReaderIsHangUp = !line->Write("x");
    }
  }
  close(in[0]);
  close(out[1]);
  close(null);
  EXPECT_FALSE(nullUsable);
  EXPECT_TRUE(pipesUsable);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(sent, "to caller");
  EXPECT_EQ(got, "y");
  EXPECT_TRUE(eofIsHangUp);
  EXPECT_TRUE(closedReaderIsHangUp);
}

// The idle port reset closes and reopens the line; on standard I/O that must change nothing, or
// the pseudo-terminal would be cooked for the pause (Ctrl-C a SIGINT, keys echoed).
TEST_F(SerialLines, StandardIoTerminalStaysRawAndNonBlockingUntilTheLineIsGone) {
  pty.Cook();
  termios before = pty.Settings();
  int flagsBefore = fcntl(pty.slave, F_GETFL);
  termios open{}, closed{}, reopened{};
  int flagsOpen = 0, flagsClosed = 0;
  {
    StandardIoSwap swap(pty.slave, pty.slave);
    auto line = OpenStandardIoLine();
    if (line) {
      open = pty.Settings();
      flagsOpen = fcntl(pty.slave, F_GETFL);
      line->Close();
      closed = pty.Settings();
      flagsClosed = fcntl(pty.slave, F_GETFL);
      line->Reopen();
      reopened = pty.Settings();
    }
  }
  EXPECT_TRUE(Raw(open));
  EXPECT_TRUE(flagsOpen & O_NONBLOCK);
  EXPECT_TRUE(SameSettings(closed, open));
  EXPECT_EQ(flagsClosed, flagsOpen);
  EXPECT_TRUE(SameSettings(reopened, open));
  // The line is gone: the settings and file status flags the BBS handed over are back.
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flagsBefore);
  EXPECT_FALSE(flagsBefore & O_NONBLOCK);
}

TEST_F(SerialLines, StandardIoTerminalIsRestoredWhenTheProcessExits) {
  pty.Cook();
  termios before = pty.Settings();
  int flagsBefore = fcntl(pty.slave, F_GETFL);
  pid_t child = fork();
  if (child == 0) {
    dup2(pty.slave, 0);
    dup2(pty.slave, 1);
    static CallerLine* kept = OpenStandardIoLine().release();
    std::exit(kept != nullptr && Raw(pty.Settings()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flagsBefore);
}

// The machine is the one owner of the open line: asked for another port it lets go of the first
// line, and when that port fails to open and the first is asked for again, a fresh line is opened
// (the port component keeps nothing of the line it let go).
TEST_F(SerialLines, APortOpensAgainAfterAnotherFailedToOpen) {
  setenv("KELVAR_COM1", pty.path.c_str(), 1);
  setenv("KELVAR_COM2", "/nonexistent/tty", 1);
  auto machine = MakeLinuxMachine(false);
  SetMachine(machine.get());
  SerialPort::ResetState();
  int16_t irq = 0;
  EXPECT_EQ(SerialPort::Open(1, irq, 0, 0, 0, 3, 0), 1);
  SerialPort::Close();
  EXPECT_EQ(SerialPort::Open(2, irq, 0, 0, 0, 3, 0), 0);
  EXPECT_FALSE(SerialPort::IsOpen());
  SerialPort::SendString("lost");
  EXPECT_EQ(SerialPort::Open(1, irq, 0, 0, 0, 3, 0), 1);
  EXPECT_TRUE(Raw(pty.Settings()));
  SerialPort::SendString("again");
  EXPECT_EQ(pty.Received(5), "again");
  SerialPort::ResetState();
  machine->Shutdown();
  SetMachine(nullptr);
  unsetenv("KELVAR_COM1");
  unsetenv("KELVAR_COM2");
}

enum class Wait { Sleep, WriteToAFullLine };

// In a child process of its own session (headless, as a door under a BBS): the wait, started once
// the parent says so. Exits 0 when the wait ended early with the hang-up seen.
[[noreturn]] void WaitInChild(Wait wait, int slave, int ready, int go) {
  setsid();
  InstallHangupSignals();
  std::unique_ptr<Machine> machine;
  std::unique_ptr<CallerLine> line;
  if (wait == Wait::Sleep) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    machine = MakeLinuxMachine(false);
  } else {
    dup2(slave, 0);
    dup2(slave, 1);
    line = OpenStandardIoLine();
    // The caller stops reading: the line is full before the door writes to it (the terminal
    // moves bytes on to its other side a moment after they are written, so until a pause
    // brings no more room).
    int flags = fcntl(1, F_GETFL);
    fcntl(1, F_SETFL, flags | O_NONBLOCK);
    char block[1024] = {};
    for (bool took = true; took; usleep(50'000)) {
      took = false;
      for (size_t size = sizeof block; size > 0; size /= 2) {
        while (write(1, block, size) > 0) took = true;
      }
    }
    fcntl(1, F_SETFL, flags);
  }
  char byte = 1;
  (void)!write(ready, &byte, 1);
  (void)!read(go, &byte, 1);
  auto start = std::chrono::steady_clock::now();
  if (machine) machine->Sleep(20'000'000);
  if (line) line->Write("more");
  bool early = std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
  _exit(early && HangupSignalled() ? 0 : 1);
}

// A hang-up signal is held back at every moment except the door's waits, so that none arrives
// between testing the flag and starting to wait; one that came before a wait, or comes during it,
// ends that wait at once.
TEST_F(SerialLines, AHangupSignalEndsAWaitWheneverItComes) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_TRUE(sigismember(&mask, SIGHUP));
  EXPECT_TRUE(sigismember(&mask, SIGTERM));

  const struct {
    const char* what;
    Wait wait;
    bool before;
  } cases[] = {
      {"sleeping, the signal came before", Wait::Sleep, true},
      {"sleeping, the signal comes during", Wait::Sleep, false},
      {"writing to a full line, the signal came before", Wait::WriteToAFullLine, true},
      {"writing to a full line, the signal comes during", Wait::WriteToAFullLine, false},
  };
  for (const auto& c : cases) {
    Pty line;
    line.Cook();
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t door = fork();
    if (door == 0) WaitInChild(c.wait, line.slave, ready[1], go[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << c.what;
    if (c.before) kill(door, SIGTERM);
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    if (!c.before) {
      usleep(300'000);
      kill(door, SIGTERM);
    }
    int status = -1;
    for (int waited = 0; waited < 300 && waitpid(door, &status, WNOHANG) == 0; ++waited)
      usleep(50'000);
    if (!WIFEXITED(status)) {
      kill(door, SIGKILL);
      waitpid(door, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
  }
}

TEST_F(SerialLines, DevicePathAndSpeed) {
  setenv("KELVAR_COM2", "/dev/ttyUSB0", 1);
  EXPECT_EQ(SerialDevicePathFor(1), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePathFor(2), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePathFor(4), "/dev/ttyS3");
  unsetenv("KELVAR_COM2");
  EXPECT_EQ(OpenSerialDeviceLine("/nonexistent/tty"), nullptr);
  EXPECT_EQ(OpenSerialDeviceLine("/dev/null"), nullptr);

  auto line = OpenSerialDeviceLine(pty.path);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(SetSerialDeviceSpeed(*line, 9600));
  termios settings = pty.Settings();
  EXPECT_EQ(cfgetospeed(&settings), B9600);
  EXPECT_FALSE(SetSerialDeviceSpeed(*line, 12345));
  TestMachine machine;
  ScriptedLine scripted(machine);
  EXPECT_FALSE(SetSerialDeviceSpeed(scripted, 9600));
}

}  // namespace
