// What the two Linux caller lines share: bytes in and out through file descriptors, with every
// sign of a hang-up (EOF, EIO, EPIPE, POLLHUP, POLLERR, SIGHUP, SIGTERM) read as a lost carrier.
// Input is never buffered here, so polling the descriptor tells the whole truth about waiting
// input. The descriptors are non-blocking: a write that meets a full line waits for room in
// WaitWithHangups, so a hang-up ends it.
#pragma once

#include <string_view>

#include "serial/caller_line.h"

class DescriptorLine : public CallerLine {
 public:
  DescriptorLine(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {}
  bool Write(std::string_view bytes) override;
  int ReadByte() override;
  bool HasData() override;
  bool CarrierPresent() override;
  void Purge() override;
  int PollFd() const override { return readFd_; }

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
