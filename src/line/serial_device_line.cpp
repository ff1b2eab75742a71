#include "line/serial_device_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "line/descriptor_line.h"
#include "os/hangup_signals.h"
#include "os/unique_fd.h"

namespace {

// The BBS's own settings come back when the line is destroyed. While the door holds the port
// HUPCL is off, so that nothing the door does drops DTR: the idle port reset puts the BBS's
// settings back without it, pauses and takes the door's again, on the descriptor that stays open.
class SerialDeviceLine : public DescriptorLine {
 public:
  SerialDeviceLine(UniqueFd device, const termios& original)
      : DescriptorLine(device.Get(), device.Get()),
        device_(std::move(device)),
        original_(original),
        released_(original) {
    released_.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    door_ = released_;
    door_.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    door_.c_iflag |= IXON | IXOFF;
    door_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    door_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    door_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CLOCAL);
    door_.c_cflag |= CS8 | CREAD | CRTSCTS;
    door_.c_cc[VMIN] = 1;
    door_.c_cc[VTIME] = 0;
  }
  SerialDeviceLine(const SerialDeviceLine&) = delete;
  SerialDeviceLine& operator=(const SerialDeviceLine&) = delete;

  // A BBS that closed the port before starting the door must have HUPCL off already (its own
  // close would have hung up the caller), so giving back the exact settings never drops DTR
  // where the BBS did not ask for it.
  ~SerialDeviceLine() override { tcsetattr(ReadFd(), TCSANOW, &original_); }

  bool CarrierPresent() override {
    if (!DescriptorLine::CarrierPresent()) return false;
    int bits = 0;
    // A device without modem lines (a pseudo-terminal) keeps its carrier until it hangs up.
    if (ioctl(ReadFd(), TIOCMGET, &bits) < 0) return true;
    return (bits & TIOCM_CAR) != 0;
  }

  void Release() override { tcsetattr(ReadFd(), TCSANOW, &released_); }

  bool Reacquire() override { return tcsetattr(ReadFd(), TCSANOW, &door_) == 0; }

  bool PausesOnReset() const override { return true; }

 private:
  UniqueFd device_;
  termios original_;
  termios released_;  // the BBS's settings with HUPCL off
  termios door_;
};

}  // namespace

std::string SerialDevicePathFor(int comPort, const std::string& named) {
  if (!named.empty()) return named;
  return "/dev/ttyS" + std::to_string(comPort > 0 ? comPort - 1 : 0);
}

std::unique_ptr<Line> OpenSerialDeviceLine(const std::string& path) {
  // A device's driver may keep its open waiting (another process closing the port): a hang-up
  // ends it.
  UniqueFd device(WithHangupsLetThrough(
      [&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
  const int fd = device.Get();
  if (fd < 0) return nullptr;
  termios original{};
  if (!isatty(fd) || tcgetattr(fd, &original) < 0) return nullptr;
  auto line = std::make_unique<SerialDeviceLine>(std::move(device), original);
  if (line->Reacquire()) return line;
  int saved = errno;
  line.reset();
  errno = saved;
  return nullptr;
}
