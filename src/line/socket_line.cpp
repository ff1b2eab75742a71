#include "line/socket_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line/descriptor_line.h"
#include "os/terminal_restore.h"

namespace {

// The same descriptor both ways; the flags the BBS handed over come back at the end (the BBS
// may go on using the connection after the door).
class InheritedSocketLine : public DescriptorLine {
 public:
  explicit InheritedSocketLine(int fd) : DescriptorLine(fd, fd), modes_(fd, false) {
    if (modes_.flags() >= 0) fcntl(fd, F_SETFL, modes_.flags() | O_NONBLOCK);
  }

 private:
  HeldModes modes_;
};

class OwnedSocketLine : public DescriptorLine {
 public:
  explicit OwnedSocketLine(int fd) : DescriptorLine(fd, fd) {}
  OwnedSocketLine(const OwnedSocketLine&) = delete;
  OwnedSocketLine& operator=(const OwnedSocketLine&) = delete;
  ~OwnedSocketLine() override { close(ReadFd()); }
};

}  // namespace

bool IsStreamSocket(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) < 0 || !S_ISSOCK(info.st_mode)) return false;
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

std::unique_ptr<Line> OpenInheritedSocketLine(int fd) {
  if (!IsStreamSocket(fd)) return nullptr;
  return std::make_unique<InheritedSocketLine>(fd);
}

std::unique_ptr<Line> ConnectLoopbackLine(int port) {
  if (port < 1 || port > 65535) return nullptr;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::make_unique<OwnedSocketLine>(fd);
}
