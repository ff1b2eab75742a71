#include "line/descriptor_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/hangup_signals.h"

namespace {
constexpr timespec kWriteRetry{0, 200'000'000};
// What one purge reads and discards at most: a flood is not read to its end.
constexpr size_t kPurgeLimit = 64 * 1024;
// What the wait's read takes at most: a key, or the start of a paste (the rest is read at once by
// the reads that follow).
constexpr size_t kWaitBlock = 512;
}  // namespace

ssize_t DescriptorLine::ReadNow(char* buffer, size_t size) const {
  return socket_ ? recv(readFd_, buffer, size, MSG_DONTWAIT) : read(readFd_, buffer, size);
}

ssize_t DescriptorLine::WriteNow(std::string_view bytes) const {
  return socket_ ? send(writeFd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                 : write(writeFd_, bytes.data(), bytes.size());
}

void DescriptorLine::WaitOnSocket() {
  socket_ = true;
  int flags = fcntl(readFd_, F_GETFL);
  if (flags >= 0 && fcntl(readFd_, F_SETFL, flags & ~O_NONBLOCK) == 0) waitFd_ = readFd_;
}

bool DescriptorLine::WaitsByReading() const {
  return waitFd_ >= 0 && !hungUp_ && arrived_.empty() && HangupSignalsInstalled();
}

void DescriptorLine::WaitByReading() {
  if (!WaitsByReading()) return;
  char block[kWaitBlock];
  long got = ReadWithHangups(waitFd_, block, sizeof block);
  if (got > 0) {
    arrived_.append(block, static_cast<size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    MarkHungUp();
  }
}

bool DescriptorLine::HungUp() const {
  return hungUp_ || HangupSignalled();
}

int DescriptorLine::WaitingBytes() {
  looked_ = kNotLooked;
  if (HungUp()) return -1;
  if (!arrived_.empty()) return static_cast<int>(arrived_.size());
  pollfd p{readFd_, POLLIN | POLLRDHUP, 0};
  int ready = poll(&p, 1, 0);
  if (ready < 0) return errno == EINTR && !HungUp() ? 0 : -1;
  if (ready == 0) return looked_ = 0;
  if (p.revents & (POLLERR | POLLNVAL | POLLHUP)) {
    MarkHungUp();
    return -1;
  }
  // A terminal that is readable has bytes; a socket or pipe whose other end has closed is
  // readable too, with nothing (or only what was sent before the close) left to read.
  if (!(p.revents & POLLRDHUP)) return looked_ = kSomeWaiting;
  int count = 0;
  if (ioctl(readFd_, FIONREAD, &count) < 0) count = 0;
  if (count > 0) return looked_ = count;
  MarkHungUp();
  return -1;
}

long DescriptorLine::Read(char* buffer, size_t size) {
  if (hungUp_ || HangupSeen()) return -1;
  if (!arrived_.empty()) {
    looked_ = kNotLooked;
    size_t taken = std::min(size, arrived_.size());
    std::memcpy(buffer, arrived_.data(), taken);
    arrived_.erase(0, taken);
    return static_cast<long>(taken);
  }
  // Right after a look its answer stands; otherwise the read itself is the look.
  int waiting = looked_;
  looked_ = kNotLooked;
  if (waiting == 0) return 0;
  if (size == 0) return 0;
  if (waiting > 0) size = std::min(size, static_cast<size_t>(waiting));
  ssize_t got = ReadNow(buffer, size);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  MarkHungUp();
  return -1;
}

bool DescriptorLine::CarrierPresent() {
  return WaitingBytes() >= 0;
}

void DescriptorLine::Purge() {
  looked_ = kNotLooked;
  arrived_.clear();
  if (isatty(readFd_)) tcflush(readFd_, TCIFLUSH);
  char discard[256];
  size_t purged = 0;
  for (int waiting = WaitingBytes(); waiting > 0 && purged < kPurgeLimit;
       waiting = WaitingBytes()) {
    ssize_t got = ReadNow(discard, std::min(sizeof discard, static_cast<size_t>(waiting)));
    if (got <= 0) {
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) MarkHungUp();
      return;
    }
    purged += static_cast<size_t>(got);
  }
}

bool DescriptorLine::Write(std::string_view bytes) {
  bool moved = true;
  while (!bytes.empty()) {
    if (hungUp_ || HangupSeen()) return false;
    ssize_t wrote = WriteNow(bytes);
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<size_t>(wrote));
      moved = true;
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && roomWait_) {
      if (!roomWait_(moved)) {
        MarkHungUp();
        return false;
      }
      moved = false;
      continue;
    }
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The line is busy or flow control holds it: wait until it takes more, or a hang-up. A
      // pseudo-terminal can make room without waking its writer, so the wait also tries again
      // after a while.
      pollfd p{writeFd_, POLLOUT, 0};
      if (WaitWithHangups(&p, 1, &kWriteRetry) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
        MarkHungUp();
      continue;
    }
    MarkHungUp();
    return false;
  }
  return true;
}

long DescriptorLine::Unsent() {
  struct stat info {};
  int count = 0;
  // A pipe answers FIONREAD on either end; sockets and terminals answer TIOCOUTQ (SIOCOUTQ).
  bool pipe = fstat(writeFd_, &info) == 0 && S_ISFIFO(info.st_mode);
  if (ioctl(writeFd_, pipe ? FIONREAD : TIOCOUTQ, &count) < 0) return 0;
  return count > 0 ? count : 0;
}
