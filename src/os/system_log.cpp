#include "os/system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/unique_fd.h"

namespace {

// The record as syslog(3) writes it, with the local time.
std::string Record(std::string_view ident, std::string_view message) {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  return "<" + std::to_string(LOG_USER | LOG_ERR) + ">" + stamp + " " + std::string(ident) + "[" +
         std::to_string(getpid()) + "]: " + std::string(message);
}

// Nothing here waits: a logger whose queue is full, or whose backlog of connections is, does not
// get the record (EAGAIN), so a wedged logger never holds the door.
bool SendOn(int type, const sockaddr_un& address, const std::string& record) {
  UniqueFd socketFd(socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int fd = socketFd.Get();
  if (fd < 0) return false;
  int connected;
  do {
    connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected < 0 && errno == EINTR);
  bool sent = connected == 0;
  if (sent) {
    // A stream socket takes records ended by a NUL, as syslog(3) sends them there.
    std::string bytes = type == SOCK_STREAM ? record + '\0' : record;
    ssize_t wrote;
    do {
      wrote = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (wrote < 0 && errno == EINTR);
    sent = wrote == static_cast<ssize_t>(bytes.size());
  }
  return sent;
}

}  // namespace

bool SendToSystemLog(const std::string& socketPath, std::string_view ident,
                     std::string_view message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  std::string record = Record(ident, message);
  return SendOn(SOCK_DGRAM, address, record) || SendOn(SOCK_STREAM, address, record);
}
