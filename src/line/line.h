// A caller line: the bytes between the door and the remote caller. Standard I/O handed over by the
// BBS, a serial device, and (later) a socket are lines; filters (telnet, character set) wrap a line
// and are lines themselves, so the session always holds one stack. Every operation returns at once,
// except a write that waits for room on the line, which a hang-up ends. Destroying a line gives it
// back to the BBS exactly as it was handed over.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

class Line {
 public:
  virtual ~Line() = default;

  // Reads what has arrived, up to size bytes, without waiting: the count read, 0 when nothing
  // waits (or a filter took a bounded stretch of its own commands, with more waiting), -1 once
  // the line has hung up (EOF, EIO, POLLHUP, a hang-up signal ...).
  virtual long Read(char* buffer, size_t size) = 0;
  // Sends every byte; false when the line has hung up (EPIPE, EIO, a hang-up signal ...) or its
  // room wait gave the write up.
  virtual bool Write(std::string_view bytes) = 0;
  // What a write does each time the line takes no more for now: moved tells whether the line took
  // a byte (or the write began) since the last call. True tries again, false gives the write up
  // as a hang-up. The session's port waits on its machine there, so that the watchdogs and the
  // sysop's monitor keep running. Without one a write waits for room itself until a hang-up.
  using RoomWait = std::function<bool(bool moved)>;
  virtual void SetRoomWait(RoomWait wait) = 0;
  // The descriptor to wait on for room to write, -1 when none.
  virtual int WriteFd() const = 0;
  // Bytes written that have not left the computer yet (0 when the line cannot tell).
  virtual long Unsent() = 0;
  // False once the carrier has dropped (or the line has hung up).
  virtual bool CarrierPresent() = 0;
  // Discards what has been received so far (under a flood, a bounded amount of it: the door's
  // watchdogs come first).
  virtual void Purge() = 0;
  // The idle port reset: lets go of the line for a moment without hanging up the caller, then
  // takes it again (false when it cannot be taken again: the caller is lost).
  virtual void Release() = 0;
  virtual bool Reacquire() = 0;
  // True when the reset hands something back to the BBS for a moment (a serial device's
  // settings), so that the door pauses before it takes the line again; elsewhere the reset
  // changes nothing and input is taken at once.
  virtual bool PausesOnReset() const { return false; }
  // The descriptor to wait on for input and hang-ups, -1 when none.
  virtual int WaitFd() const = 0;
  // A wait that watches nothing but this line's input may instead be one read of it that blocks
  // until bytes come, a hang-up, or a signal of the door's waits (WaitByReading): true when this
  // line can wait so. What that read takes is kept for the next Read.
  virtual bool WaitsByReading() const { return false; }
  virtual void WaitByReading() {}
};
