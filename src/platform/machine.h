// The small interface between the door and the computer it runs on: clock, sleeping and waiting,
// the local console (screen sink, keyboard, beep, shell), the caller line and the environment.
// main installs the Linux machine; tests install a test machine with a virtual clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CallerLine;

struct LocalDateTime {
  int year = 1994;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Local date and time of day.
  virtual LocalDateTime Now() = 0;
  // A monotonic clock in microseconds (for the waits of Delay).
  virtual int64_t MonotonicMicros() = 0;
  // Sleeps; returns early when the caller line hangs up or a hang-up signal arrives (or came
  // before), so a dropped carrier is noticed at once.
  virtual void Sleep(int64_t micros) = 0;
  // Blocks until the caller line or the local keyboard has input, a hang-up signal arrives (or
  // came before), or the next whole second of the clock begins. Renders the local screen first.
  virtual void WaitForInput() = 0;

  // True when the door has a local console (screen and keyboard) of its own.
  virtual bool HasConsole() = 0;
  // The next local key: "" for none, one character, or a zero byte plus the PC scan code.
  virtual std::string ReadLocalKey() = 0;
  // Draws the in-memory local screen on the console (only what changed).
  virtual void RenderLocalScreen() = 0;
  virtual void LocalBeep() = 0;
  // Hands the local terminal to an interactive shell and takes it back when the shell ends. A
  // hang-up signal meanwhile hangs up the shell instead of waiting for it; the caller then finds
  // HangupSignalled() set.
  virtual void RunShell() = 0;

  // Opens the caller line: standard input/output (standardIo) or the serial device of comPort.
  // Returns nullptr when no usable line exists. The machine owns the line: asked again for the
  // line it holds, it puts that line back in force (Reopen); asked for another, it first gives
  // the held one back to the BBS. The pointer is good until the next call or Shutdown.
  virtual CallerLine* OpenCallerLine(int comPort, bool standardIo) = 0;

  // Environment variable, "" when unset.
  virtual std::string GetEnv(const std::string& name) = 0;

  // Gives the caller line back and restores the terminals to how they were handed over (on every
  // way out of the process).
  virtual void Shutdown() = 0;
};

Machine& TheMachine();
// False before main (or a test) installs a machine.
bool MachineInstalled();
void SetMachine(Machine* machine);
