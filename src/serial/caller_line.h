// One kind of caller line (standard I/O handed over by the BBS, or a serial device), as the
// serial port component drives it. Every operation returns at once, except a write that waits for
// room on the line, which a hang-up ends. Destroying the line gives it back to the BBS exactly as
// it was handed over.
#pragma once

#include <string_view>

class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Sends every byte; false when the line has hung up (EOF, EIO, EPIPE, SIGHUP ...).
  virtual bool Write(std::string_view bytes) = 0;
  // The next received byte, or -1 when none waits.
  virtual int ReadByte() = 0;
  // True when a received byte waits (it is kept).
  virtual bool HasData() = 0;
  // False once the carrier has dropped (or the line hung up).
  virtual bool CarrierPresent() = 0;
  // Discards everything received so far.
  virtual void Purge() = 0;
  // Lets go of the line for the idle port reset, never hanging up the caller.
  virtual void Close() = 0;
  // Takes the line again after Close.
  virtual bool Reopen() = 0;
  // Descriptor to poll for input, -1 when none.
  virtual int PollFd() const = 0;
};
