#include "serial/stdio_line.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "serial/descriptor_line.h"

namespace {

bool UsableDescriptor(int fd, struct stat& info) {
  if (fstat(fd, &info) < 0) return false;
  return isatty(fd) || S_ISSOCK(info.st_mode) || S_ISFIFO(info.st_mode);
}

// A terminal on standard input or output, with the settings the BBS handed it over in.
struct TerminalState {
  int fd = -1;
  termios original{};
  bool raw = false;

  void MakeRaw() {
    if (fd < 0) return;
    termios settings = original;
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) == 0) raw = true;
  }

  void Restore() {
    if (fd < 0 || !raw) return;
    tcsetattr(fd, TCSANOW, &original);
    raw = false;
  }
};

// The terminals in raw mode, restored by the exit handler whatever way the process ends.
TerminalState* activeTerminals[2] = {nullptr, nullptr};
bool exitHandlerRegistered = false;

void RestoreTerminalsAtExit() {
  for (TerminalState* terminal : activeTerminals)
    if (terminal != nullptr) terminal->Restore();
}

class StandardIoLine : public DescriptorLine {
 public:
  StandardIoLine(const struct stat& in, const struct stat& out) : DescriptorLine(0, 1) {
    Capture(input_, 0);
    if (!isatty(0) || !isatty(1) || in.st_dev != out.st_dev || in.st_ino != out.st_ino)
      Capture(output_, 1);
    activeTerminals[0] = &input_;
    activeTerminals[1] = &output_;
    if (!exitHandlerRegistered) {
      std::atexit(RestoreTerminalsAtExit);
      exitHandlerRegistered = true;
    }
    Reopen();
  }

  ~StandardIoLine() override {
    Close();
    activeTerminals[0] = nullptr;
    activeTerminals[1] = nullptr;
  }

  void Close() override {
    input_.Restore();
    output_.Restore();
  }

  bool Reopen() override {
    input_.MakeRaw();
    output_.MakeRaw();
    return true;
  }

 private:
  static void Capture(TerminalState& terminal, int fd) {
    if (isatty(fd) && tcgetattr(fd, &terminal.original) == 0) terminal.fd = fd;
  }

  TerminalState input_;
  TerminalState output_;
};

}  // namespace

std::unique_ptr<CallerLine> OpenStandardIoLine() {
  struct stat in {
  }, out{};
  if (!UsableDescriptor(0, in) || !UsableDescriptor(1, out)) return nullptr;
  return std::make_unique<StandardIoLine>(in, out);
}
