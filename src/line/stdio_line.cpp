#include "serial/stdio_line.h"

#include <fcntl.h>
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

// A descriptor of standard input or output as the BBS handed it over: its file status flags, and
// for a terminal its settings. While the door holds it, it is non-blocking (so that no read or
// write ever waits outside the door's waits) and a terminal is raw.
struct HeldDescriptor {
  int fd = -1;
  int flags = 0;
  bool terminal = false;
  termios original{};
  bool held = false;

  void Capture(int descriptor, bool isTerminal) {
    fd = descriptor;
    flags = fcntl(fd, F_GETFL);
    terminal = isTerminal && tcgetattr(fd, &original) == 0;
  }

  void Take() {
    if (fd < 0 || held) return;
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (terminal) {
      termios settings = original;
      settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                                 ICRNL | IXON | IXOFF);
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
      settings.c_cflag |= CS8;
      settings.c_cc[VMIN] = 1;
      settings.c_cc[VTIME] = 0;
      tcsetattr(fd, TCSANOW, &settings);
    }
    held = true;
  }

  void GiveBack() {
    if (fd < 0 || !held) return;
    if (terminal) tcsetattr(fd, TCSANOW, &original);
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
    held = false;
  }
};

// The descriptors held, given back by the exit handler whatever way the process ends.
HeldDescriptor* heldDescriptors[2] = {nullptr, nullptr};
bool exitHandlerRegistered = false;

void GiveBackAtExit() {
  for (HeldDescriptor* held : heldDescriptors)
    if (held != nullptr) held->GiveBack();
}

// The line stays as the door set it for the whole call: the idle port reset changes nothing on
// it (a pseudo-terminal has nothing to close), so the caller's keys mean the same at every
// moment. Destroying it gives the descriptors back as they were handed over.
class StandardIoLine : public DescriptorLine {
 public:
  StandardIoLine(const struct stat& in, const struct stat& out) : DescriptorLine(0, 1) {
    bool sameTerminal =
        isatty(0) && isatty(1) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
    // Both are captured before either changes: they may share one open file description.
    input_.Capture(0, isatty(0));
    output_.Capture(1, isatty(1) && !sameTerminal);
    heldDescriptors[0] = &input_;
    heldDescriptors[1] = &output_;
    if (!exitHandlerRegistered) {
      std::atexit(GiveBackAtExit);
      exitHandlerRegistered = true;
    }
    input_.Take();
    output_.Take();
  }

  ~StandardIoLine() override {
    output_.GiveBack();
    input_.GiveBack();
    heldDescriptors[0] = nullptr;
    heldDescriptors[1] = nullptr;
  }

  void Close() override {}
  bool Reopen() override { return true; }

 private:
  HeldDescriptor input_;
  HeldDescriptor output_;
};

}  // namespace

std::unique_ptr<CallerLine> OpenStandardIoLine() {
  struct stat in {
  }, out{};
  if (!UsableDescriptor(0, in) || !UsableDescriptor(1, out)) return nullptr;
  return std::make_unique<StandardIoLine>(in, out);
}
