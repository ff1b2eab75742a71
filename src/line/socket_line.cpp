#include "line/socket_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "line/descriptor_line.h"
#include "os/hangup_signals.h"
#include "os/terminal_restore.h"
#include "os/unique_fd.h"

namespace {

// The same descriptor both ways; the flags the BBS handed over come back at the end (the BBS
// may go on using the connection after the door). The socket is blocking while the door holds
// it, so that a wait can be its read; every other read and write asks not to wait.
class InheritedSocketLine : public DescriptorLine {
 public:
  explicit InheritedSocketLine(int fd) : DescriptorLine(fd, fd), modes_(fd, false) {
    WaitOnSocket();
  }

 private:
  HeldModes modes_;
};

// The door's own connection, closed with the line.
class OwnedSocketLine : public DescriptorLine {
 public:
  explicit OwnedSocketLine(UniqueFd socket)
      : DescriptorLine(socket.Get(), socket.Get()), connection_(std::move(socket)) {
    WaitOnSocket();
  }

 private:
  UniqueFd connection_;
};

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Waits for a connection under way on a non-blocking socket; true once it is made.
bool ConnectionMade(int fd, int timeoutMs) {
  const int64_t end = MonotonicMs() + timeoutMs;
  for (;;) {
    if (HangupSignalled()) return false;
    int64_t left = end - MonotonicMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    timespec span{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1'000'000};
    int ready = WaitWithHangups(&p, 1, &span);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
}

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

std::unique_ptr<Line> ConnectLoopbackLine(int port, int timeoutMs) {
  if (port < 1 || port > 65535) return nullptr;
  UniqueFd connection(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int fd = connection.Get();
  if (fd < 0) return nullptr;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Non-blocking, so that the wait for the BBS's answer has an end and a hang-up ends it too.
  bool made = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
              (errno == EINPROGRESS && ConnectionMade(fd, timeoutMs));
  if (!made) return nullptr;
  return std::make_unique<OwnedSocketLine>(std::move(connection));
}
