#include "line/stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "line/descriptor_line.h"
#include "os/terminal_restore.h"
#include "os/unique_fd.h"

namespace {

bool UsableDescriptor(int fd, struct stat& info) {
  if (fstat(fd, &info) < 0) return false;
  return isatty(fd) || S_ISSOCK(info.st_mode) || S_ISFIFO(info.st_mode);
}

// Takes a descriptor as the door holds it: non-blocking, so that no read or write ever waits
// outside the door's waits, and a terminal raw (no echo, no signal keys, no CR/LF mapping, no
// flow control, 8 bits).
void TakeDescriptor(int fd, const HeldModes& handedOver) {
  if (handedOver.flags() >= 0) fcntl(fd, F_SETFL, handedOver.flags() | O_NONBLOCK);
  if (!handedOver.terminal()) return;
  termios settings = handedOver.settings();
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

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A second open of the terminal or pipe fd reads, whose reads block (the descriptor handed over is
// non-blocking, and it is the BBS's too): the line's waits read it. None (-1) for a socket, or
// when the system will not open it again.
UniqueFd OpenForWaiting(int fd, const struct stat& handedOver) {
  if (S_ISSOCK(handedOver.st_mode)) return UniqueFd();
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Not blocking in the open itself: a pipe with no writer any more must not hold it.
  UniqueFd own(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  struct stat opened {};
  if (!own.Valid() || fstat(own.Get(), &opened) != 0 || !SameFile(opened, handedOver))
    return UniqueFd();
  if (fcntl(own.Get(), F_SETFL, O_RDONLY) != 0) return UniqueFd();
  return own;
}

// The line stays as the door set it for the whole call (the base's Release and Reacquire change
// nothing), so the caller's keys mean the same at every moment. Destroying it gives the
// descriptors back as they were handed over.
class StandardIoLine : public DescriptorLine {
 public:
  StandardIoLine(int inFd, const struct stat& in, int outFd, bool sameTerminal)
      : DescriptorLine(inFd, outFd),
        // Both are noted before either changes: they may share one open file description.
        input_(inFd, isatty(inFd)),
        output_(outFd, isatty(outFd) && !sameTerminal) {
    TakeDescriptor(inFd, input_);
    TakeDescriptor(outFd, output_);
    UniqueFd forWaiting = OpenForWaiting(inFd, in);
    if (forWaiting.Valid()) WaitOn(std::move(forWaiting));
  }

 private:
  // Given back in the reverse order: output first, then input.
  HeldModes input_;
  HeldModes output_;
};

}  // namespace

std::unique_ptr<Line> OpenStandardIoLine(int inFd, int outFd) {
  struct stat in {
  }, out{};
  if (!UsableDescriptor(inFd, in) || !UsableDescriptor(outFd, out)) return nullptr;
  bool sameTerminal = isatty(inFd) && isatty(outFd) && SameFile(in, out);
  return std::make_unique<StandardIoLine>(inFd, in, outFd, sameTerminal);
}
