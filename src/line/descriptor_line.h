// What the caller lines on file descriptors share: bytes in and out, with every sign of a hang-up
// (EOF, EIO, EPIPE, POLLHUP, POLLERR, SIGHUP, SIGTERM) read as a lost carrier. Nothing is buffered
// here, so waiting on the read descriptor tells the whole truth about waiting input. The
// descriptors are non-blocking: a write that meets a full line waits for room in WaitWithHangups,
// so that a hang-up ends it. The descriptors stay open and owned by whoever handed them over;
// letting go of the line for the idle port reset changes nothing on them.
#pragma once

#include <cstddef>
#include <string_view>

#include "line/line.h"

class DescriptorLine : public Line {
 public:
  DescriptorLine(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {}
  long Read(char* buffer, size_t size) override;
  bool Write(std::string_view bytes) override;
  bool CarrierPresent() override;
  void Purge() override;
  void Release() override {}
  bool Reacquire() override { return true; }
  int WaitFd() const override { return readFd_; }

 protected:
  // Bytes waiting on the read descriptor, or -1 when the line has hung up.
  int WaitingBytes();
  void MarkHungUp() { hungUp_ = true; }
  bool HungUp() const;
  int ReadFd() const { return readFd_; }

 private:
  int readFd_;
  int writeFd_;
  bool hungUp_ = false;
};
