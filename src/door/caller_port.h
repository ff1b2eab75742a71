// The serial port component: every byte between the door and the remote caller goes through the
// session's caller line, which this component owns. On Linux the FOSSIL role ("/FD") is the
// standard input/output the BBS hands over and the direct-UART role the serial device of the COM
// port. Received bytes are read from the line a block at a time into a buffer and handed out one
// by one. A dropped carrier met while sending or checking for input raises the carrier-loss
// notification, a handler that never returns. A send that meets a full line waits on the machine
// (which serves the sysop's monitors), running the session's pass for a full line meanwhile; a
// line that takes no byte for a minute has lost its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/cursor_report.h"
#include "door/machine.h"
#include "line/line.h"

class CallerPort {
 public:
  static constexpr int16_t kFossilSignature = 0x1954;

  explicit CallerPort(Machine& machine) : machine_(machine) {}

  // Opens the line start-up asks for (any line held before is given back first); true when one
  // is open.
  bool Open(const LineRequest& request);
  // Why the last Open found no line, as far as the machine can tell.
  const LineOpenFailure& OpenFailure() const { return openFailure_; }
  // Gives the line back to the BBS (the end of the visit).
  void Close();
  // Puts a filter (telnet, character set) on the open line: make takes the line and returns the
  // filter, which owns it from then on.
  void Wrap(const std::function<std::unique_ptr<Line>(std::unique_ptr<Line>)>& make);
  bool IsOpen() const { return line_ != nullptr; }
  // The idle port reset: lets go of the line without hanging up the caller, and takes it again;
  // Reacquire is false when the line cannot be taken again.
  void Release();
  bool Reacquire();
  bool PausesOnReset() const { return line_ && line_->PausesOnReset(); }

  // Sends every byte in order; stops early when the carrier drops, after raising the notification.
  void SendString(std::string_view bytes);
  // What runs while a send waits for room on a full line, after each wait (a few times a second)
  // while the carrier-loss notification is armed: the session's watchdogs. It may end the visit;
  // a send it makes itself waits without it.
  void SetFullLinePass(std::function<void()> pass) { fullLinePass_ = std::move(pass); }
  // From now on the sends and the drain wait for the line no later than deadline (the machine's
  // monotonic clock); past it the line counts as lost.
  void SetSendDeadline(int64_t deadline) { sendDeadline_ = deadline; }
  // Waits until the line has sent everything it was given (as far as it can tell); false when
  // the carrier is gone, the deadline has passed, or the line sent nothing more of it for ten
  // seconds.
  bool Drain();
  // The next received byte, or 0 at once when none waits.
  int ReadByte();
  // The next byte already read from the line into the buffer, -1 when none (the line itself is
  // not read).
  int TakeBuffered();

  // The carrier test and the read of one polling pass of GetInput: the next received byte (0 for
  // none), or -1 when the carrier is gone. Within one GetInput call the port asks the line only
  // what it does not know yet: the first pass asks in full (carrier, then bytes); a pass after
  // the call's wait reads the line at once, and that read tells a hang-up as well; once a read
  // has taken everything that was waiting, the passes up to the next wait find nothing without
  // asking, since that wait ends at once for new bytes and for a hang-up alike.
  int PassByte();
  // GetInput begins its passes (the next one asks in full), or its wait has ended.
  void BeginPasses() { pass_ = PassKnows::kNothing; }
  void PassWaitEnded() { pass_ = PassKnows::kCarrier; }
  // 1 when a received byte waits, else 0; on carrier loss raises the notification and returns 0.
  int DataAvailable();
  // 1 when the carrier is gone, else 0; 0 when no line is open.
  int NoCarrier();
  void PurgeInput();
  // Reads what the line has into the buffer without handing anything out (while the buffer has
  // room for another block); the first complete cursor position report among the bytes waiting
  // there, once there is one.
  std::optional<CursorPosition> CursorReportReceived();
  bool HasRoomToReceive() const;

  void SetCarrierLossHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  void ArmCarrierLoss() { armed_ = true; }
  void DisarmCarrierLoss() { armed_ = false; }
  // Raises the notification when it is armed and the line has hung up (used after waits).
  void CheckCarrierNotice();

  // The open line, for the machine's waits (nullptr when none).
  const Line* line() const { return line_.get(); }
  Line* line() { return line_.get(); }

 private:
  void RaiseCarrierLoss();
  // The line's room wait: waits on the machine, then runs the full-line pass; false once the
  // line has taken nothing for the stall limit or the send deadline has passed.
  bool WaitForRoom(bool moved);
  // The moment the line's waits end: the stall limit from the last byte it took, or the deadline.
  int64_t GiveUpAt() const;
  // True when a received byte waits in the buffer, reading what the line has when it is empty.
  bool Buffered();
  // Appends what the line has, up to one block, to the buffer; the count the line returned.
  long Receive();

  // What the passes of GetInput know of the line since the call began or its last wait.
  enum class PassKnows {
    kNothing,  // ask the carrier, then read
    kCarrier,  // read at once: the read tells a hang-up too
    kDrained,  // the last read took everything that was waiting
  };

  Machine& machine_;
  std::unique_ptr<Line> line_;
  LineOpenFailure openFailure_;
  PassKnows pass_ = PassKnows::kNothing;
  std::string received_;  // bytes read from the line, not yet handed out
  size_t next_ = 0;
  std::function<void()> handler_;
  bool armed_ = false;
  bool handlerRunning_ = false;
  std::function<void()> fullLinePass_;
  bool inFullLinePass_ = false;
  int64_t lastMoved_ = 0;      // when the line last took a byte (or a send began)
  int64_t sendDeadline_ = -1;  // -1: none
};
