// Runs the real kelvar binary on a pseudo-terminal as a BBS does (the pty is the door's standard
// I/O and controlling terminal, handed over in cooked mode) and reads the caller's screen through
// libvterm, with the door's CP437 bytes mapped to Unicode.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <string>
#include <vector>

class PtyDoor {
 public:
  PtyDoor();
  ~PtyDoor();
  PtyDoor(const PtyDoor&) = delete;
  PtyDoor& operator=(const PtyDoor&) = delete;

  // Starts the binary with args in dir; extraEnv entries are NAME=VALUE.
  void Start(const std::string& binary, const std::vector<std::string>& args,
             const std::string& dir, const std::vector<std::string>& extraEnv = {});

  // Uses an existing pseudo-terminal master (the caller's end of a serial line) instead of
  // starting a process.
  void AttachMaster(int fd);
  // Starts the binary as a BBS that hands over a socket does: the door's end of the connection
  // as descriptor handle (its other end is the caller's, which this takes), standard input and
  // output on /dev/null, no controlling terminal. callerEnd -1 starts the door without a line
  // (it connects itself: attach the accepted connection with AttachMaster).
  void StartOnSocket(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& dir, int doorEnd, int handle, int callerEnd);

  // The caller's terminal shows UTF-8: the door's bytes reach the emulator unchanged.
  bool utf8Terminal = false;
  // The caller's side speaks telnet: commands are taken out of what the door sends (and kept in
  // telnetCommands), a doubled 255 is one data byte, and a 255 sent goes out doubled. The
  // door's WILL and DO are agreed to.
  bool telnet = false;
  std::string telnetCommands;

  // StartOnSocket leaves standard input, output and error closed instead of on /dev/null.
  bool standardDescriptorsClosed = false;

  // When false the terminal never answers the ESC [6n probe.
  bool answerProbe = true;

  // Reads what the door sent for ms milliseconds, less when the door's end of the line closes.
  void Pump(int ms);
  // Pumps until the screen shows text; false on timeout.
  bool WaitForText(const std::string& text, int timeoutMs);
  // Pumps until the raw byte stream contains bytes; false on timeout.
  bool WaitForBytes(const std::string& bytes, int timeoutMs);
  void Send(const std::string& bytes);
  // Sends bytes as they are, telnet commands included.
  void SendRaw(const std::string& bytes);
  // Closes the master side: the door's line hangs up.
  void Hangup();
  // Sends a signal to the door.
  void Signal(int sig);
  // Waits for the door to end; returns its exit code, -1 on timeout, 128+n for a signal.
  int WaitExit(int timeoutMs);

  // The screen as UTF-8 text, rows joined by "\n".
  std::string ScreenText() const;
  std::string Row(int row) const;  // 1-based
  // Colour index (0-15) of a cell's foreground; -1 when not indexed.
  int ForegroundAt(int row, int col) const;
  bool BlinkAt(int row, int col) const;

  // Everything the door sent, as raw bytes.
  std::string raw;
  // Terminal settings at hand-over and as read back when the door ended.
  termios handedOver{};
  termios atExit{};
  pid_t pid = -1;
  int master = -1;

 private:
  static void OutputCallback(const char* s, size_t len, void* user);
  // The door's bytes as data for the emulator (telnet taken out when the side speaks it).
  std::string FromLine(const char* bytes, size_t count);
  int telnetState_ = 0;
  VTerm* vt_;
  VTermScreen* screen_;
  int exitCode_ = -1;
  bool exited_ = false;
};

// A 52-line DOOR.SYS (CR LF) for a remote ANSI caller on COM1 with minutesLeft minutes.
std::string SampleDoorSys(const std::string& callerName = "Jane Caller", int minutesLeft = 60);
// Line n (from 1) of a CR LF drop file; "" past its end.
std::string DropFileLine(const std::string& text, int n);
// The drop file text with its line n (from 1) replaced by value.
std::string WithDropFileLine(const std::string& text, int n, const std::string& value);

// A door directory laid out from the demo data, with KELVAR.DAT built from the question source.
std::string MakeDemoDoorDir();
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
std::string KelvarBinary();
// The door built with AddressSanitizer and UndefinedBehaviorSanitizer (build/kelvar_san).
std::string KelvarSanitizedBinary();
// The door binary as another user (a test's nobody) can run it: the build's own when every folder
// above it lets others through (a checkout under a private folder does not), else a copy made once
// in a folder of its own; "" when neither can be had.
std::string KelvarBinaryForOtherUsers();
