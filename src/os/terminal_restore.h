// The descriptors whose modes the door changes (a caller's terminal made raw, a pipe or socket
// made non-blocking) and must give back as they were handed over: each is given back when its
// holder lets go of it, and by an exit handler on a way out of the process that skips the holder
// (std::exit, or a return from main with the line still held). The list of the modes held is
// one of the two pieces of process-wide state of the door.
#pragma once

#include <termios.h>

class HeldModes {
 public:
  // Notes fd's file status flags, and its terminal settings when terminal, before the door
  // changes anything; from here on they are given back at exit.
  HeldModes(int fd, bool terminal);
  // Gives the flags and settings noted back.
  ~HeldModes();
  HeldModes(const HeldModes&) = delete;
  HeldModes& operator=(const HeldModes&) = delete;

  // The file status flags as handed over, -1 when they could not be read.
  int flags() const { return flags_; }
  // True when the descriptor's terminal settings were noted.
  bool terminal() const { return terminal_; }
  const termios& settings() const { return settings_; }

 private:
  void Restore() const;
  static void RestoreAllAtExit();

  int fd_;
  int flags_;
  bool terminal_ = false;
  termios settings_{};
  HeldModes* next_ = nullptr;  // the modes held before these
};
