// What the caller lines on file descriptors share: bytes in and out, with every sign of a hang-up
// (EOF, EIO, EPIPE, POLLHUP, POLLERR, SIGHUP, SIGTERM) read as a lost carrier. Nothing is buffered
// here, so waiting on the read descriptor tells the whole truth about waiting input. The
// descriptors are non-blocking: a write that meets a full line waits for room in its room wait
// (the session's), or without one in WaitWithHangups, so that a hang-up ends it. The descriptors
// stay open and owned by whoever handed them over;
// letting go of the line for the idle port reset changes nothing on them.
//
// A key costs as few system calls as it can: the carrier test looks at the descriptor (the hang-up
// signals, then poll), and a read right after it takes that look's answer; any other read is a
// plain read, whose end of file or error tells a hang-up as well. Reads and writes themselves only
// check what is already known of a hang-up; a signal still pending ends the next wait at once.
// Where the line has a descriptor of its input whose read blocks, a wait may be that read alone
// (WaitByReading): a key then costs its read and its echo, and nothing else.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "line/line.h"
#include "os/unique_fd.h"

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
  bool WaitsByReading() const override;
  void WaitByReading() override;
  void SetRoomWait(RoomWait wait) override { roomWait_ = std::move(wait); }
  int WriteFd() const override { return writeFd_; }
  // What the kernel still holds of the writes: a socket's send queue (for TCP, what the other end
  // has not acknowledged), a terminal's output queue, a pipe's unread bytes.
  long Unsent() override;

 protected:
  // Looks at the read descriptor: 0 when nothing waits, kSomeWaiting or the count when bytes
  // wait, -1 when the line has hung up.
  int WaitingBytes();
  void MarkHungUp() { hungUp_ = true; }
  // A hang-up known here or signalled (pending signals included).
  bool HungUp() const;
  int ReadFd() const { return readFd_; }
  // The wait's read blocks on own, the line's own open of its terminal or pipe.
  void WaitOn(UniqueFd own) {
    ownWaitFd_ = std::move(own);
    waitFd_ = ownWaitFd_.Get();
  }
  // The line is a socket: every read and write here asks not to wait (MSG_DONTWAIT), and its open
  // file description is made blocking, so that the wait's read blocks on the socket itself (the
  // description's flags as handed over are the owner's to give back).
  void WaitOnSocket();

  // Bytes wait, how many is not known.
  static constexpr int kSomeWaiting = 1 << 30;

 private:
  static constexpr int kNotLooked = -2;

  ssize_t ReadNow(char* buffer, size_t size) const;
  ssize_t WriteNow(std::string_view bytes) const;

  int readFd_;
  int writeFd_;
  bool hungUp_ = false;
  RoomWait roomWait_;
  int looked_ = kNotLooked;  // the last look's answer, until a read or purge uses it
  UniqueFd ownWaitFd_;
  int waitFd_ = -1;
  bool socket_ = false;
  std::string arrived_;  // what the wait's read took, for the next Read
};
