// The small interface the door session runs on: the clock, sleeping and waiting, the local console
// (screen sink, keyboard, beep, shell), opening caller lines and the environment. main builds the
// Linux machine (app/linux_machine); tests and fuzz targets build the fake machine of tests/support
// with a virtual clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/local_date_time.h"
#include "core/text_screen.h"
#include "core/visit_summary.h"
#include "line/line.h"

// Which caller line start-up asks for.
struct LineRequest {
  bool standardIo = false;  // "/FD": the standard input/output the BBS handed over
  int comPort = 0;          // otherwise the serial device of this COM port
  // With standardIo, the terminal handle to use both ways instead (0: standard input and output).
  int terminalHandle = 0;
  int socketHandle = -1;  // a socket the BBS handed over, when not -1
  int connectPort = 0;    // a connection to 127.0.0.1 on this port, when not 0
  // A caller on a socket (handed over, connected, or standard I/O) leaves the machine without a
  // console (the terminal it was started from belongs to the BBS), unless the sysop asked for one
  // ("--console").
  bool keepConsole = false;
};

// Why no caller line could be opened, where the machine can tell.
struct LineOpenFailure {
  std::string device;   // the device tried ("/dev/ttyS0"), "" for no device
  std::string group;    // the group that owns that device, "" when unknown
  int systemError = 0;  // the errno of the call that failed, 0 when none did
};

// What an inherited handle is. A listening socket is the BBS's own (where callers arrive), never
// a caller's connection.
enum class HandleKind { kClosed, kSocket, kListeningSocket, kTerminal, kOther };

class Machine {
 public:
  virtual ~Machine() = default;

  // Local date and time of day.
  virtual LocalDateTime Now() = 0;
  // A monotonic clock in microseconds (for the waits of Delay).
  virtual int64_t MonotonicMicros() = 0;
  // Sleeps; returns early when the line (when there is one) hangs up or a hang-up signal arrives
  // (or came before), so a dropped carrier is noticed at once.
  virtual void Sleep(int64_t micros, const Line* line) = 0;
  // Blocks until the line or the local keyboard has input, the line hangs up, a hang-up signal
  // arrives (or came before), or the wake-up moment comes: the start of the seconds-th whole
  // second of the clock from now (1: the next one). A machine with a local console on screen
  // wakes at the next whole second whatever is asked, for the clock of its status rows.
  // The wait may read the line itself (what it reads is kept there for its next read).
  virtual void WaitForInput(Line* line, int seconds) = 0;
  // GetInput has its entry (or the visit ends in one of its passes): what the machine set up for
  // the entry's waits is undone.
  virtual void InputWaitsEnded() {}
  // Blocks until the line has input or hangs up, a hang-up signal arrives (or came before), or
  // micros have passed. The local keyboard does not end it.
  virtual void WaitForLine(const Line* line, int64_t micros) = 0;
  // Blocks until the line can take more bytes or hangs up, a hang-up signal arrives (or came
  // before), or micros have passed, serving the sysop's monitors meanwhile: a send waits here
  // while the line is full.
  virtual void WaitForRoom(const Line* line, int64_t micros) = 0;

  // True when the door has a local console (screen and keyboard) of its own, or a sysop's monitor
  // steers it (its keys are then the local keys).
  virtual bool HasConsole() = 0;
  // The next local key: "" for none, one character, or a zero byte plus the PC scan code.
  virtual std::string ReadLocalKey() = 0;
  // Draws the in-memory local screen on the console (only what changed).
  virtual void RenderLocalScreen(const TextScreen& screen) = 0;
  virtual void LocalBeep() = 0;
  // Hands the local terminal to an interactive shell and takes it back (repainting the screen)
  // when the shell ends. A hang-up signal meanwhile hangs up the shell instead of waiting for it;
  // the session then finds HangupSignalled() set. A shell that cannot start throws DosError.
  virtual void RunShell(const TextScreen& screen) = 0;

  // What the sysop's monitor lists for the visit, told whenever the status rows are refreshed.
  // Without a local console the machine offers the local screen to monitors from the first call
  // on: RenderLocalScreen shows it to them too, and a steering monitor's keys are local keys
  // (except F5: the shell needs a terminal of the door's own).
  virtual void DescribeVisit(const VisitSummary& visit) = 0;

  // The process ids of the other live doors that offer a monitor for this node, so that a
  // second door started on a node that is in use can say so.
  virtual std::vector<int> OtherDoorsOnNode(int node) = 0;

  // Opens a caller line; nullptr when no usable line exists, with what the machine knows of why in
  // failure. The session owns what it gets: the line is given back to the BBS when the session
  // destroys it. A serial device that is the console's own terminal, and a socket without
  // keepConsole, leave the machine without a console.
  virtual std::unique_ptr<Line> OpenCallerLine(const LineRequest& request,
                                               LineOpenFailure& failure) = 0;
  // What the handle the BBS names (in DOOR32.SYS) is in this process.
  virtual HandleKind InspectHandle(int handle) = 0;

  // Tells the sysop why the door could not serve the caller, where a sysop with no local console
  // looks: the system log, and standard error unless that is the caller line (given when one is
  // open). One line of text.
  virtual void ReportToSysop(const std::string& report, const Line* line) = 0;

  // Environment variable, "" when unset.
  virtual std::string GetEnv(const std::string& name) = 0;

  // Restores the local terminal to how it was handed over, leaving the last screen's text
  // visible (on every way out of the process, after the session has given its line back).
  virtual void Shutdown(const TextScreen& lastScreen) = 0;
};
