#include "platform/linux_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/local_terminal.h"
#include "platform/text_screen.h"
#include "serial/caller_line.h"
#include "serial/hangup_signals.h"
#include "serial/serial_device_line.h"
#include "serial/stdio_line.h"

namespace {

// What a descriptor or path is, for telling whether two of them are the same terminal or file.
// Terminals are told apart by their device number (for /dev/tty, the real terminal behind it).
struct Identity {
  bool known = false;
  bool device = false;
  dev_t rdev = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity& o) const {
    if (!known || !o.known || device != o.device) return false;
    return device ? rdev == o.rdev : dev == o.dev && ino == o.ino;
  }
};

Identity FromStat(const struct stat& st) {
  Identity id;
  id.known = true;
  id.device = S_ISCHR(st.st_mode);
  id.rdev = st.st_rdev;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

Identity IdentityOfFd(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  Identity id = FromStat(st);
  unsigned int real = 0;
  if (id.device && ioctl(fd, TIOCGDEV, &real) == 0) id.rdev = static_cast<dev_t>(real);
  return id;
}

bool IsControllingTerminalNode(const Identity& id) {
  return id.device && id.rdev == makedev(5, 0);
}

int64_t MicrosOf(const timespec& ts) {
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

timespec SpanOf(int64_t micros) {
  return timespec{static_cast<time_t>(micros / 1'000'000),
                  static_cast<long>(micros % 1'000'000) * 1000};
}

class LinuxMachine : public Machine {
 public:
  explicit LinuxMachine(bool callerOnStandardIo);
  ~LinuxMachine() override { Shutdown(); }

  LocalDateTime Now() override;
  int64_t MonotonicMicros() override;
  void Sleep(int64_t micros) override;
  void WaitForInput() override;
  bool HasConsole() override { return consoleIn_ >= 0; }
  std::string ReadLocalKey() override;
  void RenderLocalScreen() override;
  void LocalBeep() override;
  void RunShell() override;
  CallerLine* OpenCallerLine(int comPort, bool standardIo) override;
  std::string GetEnv(const std::string& name) override;
  void Shutdown() override;

 private:
  void PickConsole(bool callerOnStandardIo);
  // Starts curses on the console the first time it is needed; false when headless.
  bool Terminal();
  void DropConsole();
  int CallerFd() const { return line_ ? line_->PollFd() : -1; }

  int consoleIn_ = -1;
  int consoleOut_ = -1;
  int ownedFd_ = -1;  // /dev/tty, when the console was opened here
  Identity consoleId_;
  std::unique_ptr<LocalTerminal> terminal_;
  std::unique_ptr<CallerLine> line_;
  bool lineStandardIo_ = false;
  int lineComPort_ = 0;
  bool shutDown_ = false;
};

LinuxMachine::LinuxMachine(bool callerOnStandardIo) {
  PickConsole(callerOnStandardIo);
}

// The console is the process's own terminal: standard input when it is a terminal that is not
// the caller's, else the controlling terminal when it is not the caller line.
void LinuxMachine::PickConsole(bool callerOnStandardIo) {
  if (!callerOnStandardIo && isatty(0)) {
    consoleIn_ = 0;
    consoleId_ = IdentityOfFd(0);
    consoleOut_ = isatty(1) && IdentityOfFd(1) == consoleId_ ? 1 : 0;
    return;
  }
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  Identity id = IdentityOfFd(fd);
  if (callerOnStandardIo && (id == IdentityOfFd(0) || id == IdentityOfFd(1))) {
    close(fd);
    return;
  }
  ownedFd_ = consoleIn_ = consoleOut_ = fd;
  consoleId_ = id;
}

bool LinuxMachine::Terminal() {
  if (consoleIn_ < 0 || shutDown_) return false;
  if (!terminal_) {
    terminal_ = std::make_unique<LocalTerminal>(consoleIn_, consoleOut_);
    if (!terminal_->Start()) {
      DropConsole();
      return false;
    }
  }
  return true;
}

void LinuxMachine::DropConsole() {
  terminal_.reset();
  if (ownedFd_ >= 0) close(ownedFd_);
  ownedFd_ = consoleIn_ = consoleOut_ = -1;
  consoleId_ = {};
}

LocalDateTime LinuxMachine::Now() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  return LocalDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int64_t LinuxMachine::MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return MicrosOf(ts);
}

void LinuxMachine::Sleep(int64_t micros) {
  RenderLocalScreen();
  int64_t end = MonotonicMicros() + micros;
  // The caller line is watched for a hang-up only (no events asked for: POLLHUP and POLLERR
  // are always reported).
  pollfd line{CallerFd(), 0, 0};
  while (!HangupSignalled()) {
    int64_t left = end - MonotonicMicros();
    if (left <= 0) return;
    timespec span = SpanOf(left);
    line.revents = 0;
    int ready = WaitWithHangups(&line, 1, &span);
    if (ready > 0) {
      if (line.revents & (POLLHUP | POLLERR)) return;
      line.fd = -1;  // POLLNVAL: no usable line to watch
    }
  }
}

void LinuxMachine::WaitForInput() {
  RenderLocalScreen();
  if (terminal_ && terminal_->KeyPending()) return;
  // A hang-up ends the call through the caller line; without one the wait goes on as usual.
  if (HangupSignalled() && line_) return;
  pollfd fds[2] = {{CallerFd(), POLLIN, 0}, {terminal_ ? terminal_->InputFd() : -1, POLLIN, 0}};
  // Wake when the next whole second of the clock begins.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  timespec span{0, 1'000'000'000L - now.tv_nsec};
  if (WaitWithHangups(fds, 2, &span) > 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // The sysop's terminal has gone away; carry on headless.
    DropConsole();
  }
}

std::string LinuxMachine::ReadLocalKey() {
  return Terminal() ? terminal_->ReadKey() : "";
}

void LinuxMachine::RenderLocalScreen() {
  if (Terminal()) terminal_->Render(localScreen);
}

void LinuxMachine::LocalBeep() {
  if (Terminal()) terminal_->Beep();
}

void LinuxMachine::RunShell() {
  if (Terminal()) terminal_->RunShell(localScreen);
}

CallerLine* LinuxMachine::OpenCallerLine(int comPort, bool standardIo) {
  if (line_ && lineStandardIo_ == standardIo && (standardIo || lineComPort_ == comPort)) {
    return line_->Reopen() ? line_.get() : nullptr;
  }
  line_.reset();
  if (standardIo) {
    line_ = OpenStandardIoLine();
  } else {
    std::string path = SerialDevicePathFor(comPort);
    // A serial device that is the console's own terminal leaves the door without a console;
    // dropped before the line is opened, so that leaving curses cannot undo the line's settings.
    struct stat st;
    if (consoleIn_ >= 0 && stat(path.c_str(), &st) == 0) {
      Identity id = FromStat(st);
      if (IsControllingTerminalNode(id)) {
        int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        id = IdentityOfFd(fd);
        if (fd >= 0) close(fd);
      }
      if (id == consoleId_) DropConsole();
    }
    line_ = OpenSerialDeviceLine(path);
  }
  if (!line_) return nullptr;
  lineStandardIo_ = standardIo;
  lineComPort_ = comPort;
  if (consoleIn_ >= 0 && IdentityOfFd(line_->PollFd()) == consoleId_) {
    bool wasDriven = terminal_ != nullptr;
    DropConsole();
    // Leaving curses restored the terminal's old modes over the line's; put the line's back.
    if (wasDriven && !line_->Reopen()) return nullptr;
  }
  return line_.get();
}

std::string LinuxMachine::GetEnv(const std::string& name) {
  const char* value = getenv(name.c_str());
  return value != nullptr ? value : "";
}

void LinuxMachine::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  line_.reset();
  if (terminal_) terminal_->StopShowing(localScreen);
  DropConsole();
}

}  // namespace

std::unique_ptr<Machine> MakeLinuxMachine(bool callerOnStandardIo) {
  InstallHangupSignals();
  return std::make_unique<LinuxMachine>(callerOnStandardIo);
}
