// The door session: one object per visit, holding the parts the visit changes, each a type of its
// own — the caller record the drop files carry, the caller's terminal (the cursor, the local
// screen and its console, the caller port), the line's set-up, the input state, the time account,
// the door's names, the error trap's notes, the drop file as the sysop named it — and the door
// directory. The framework's procedures are its members and keep their names; each concept is
// implemented in its own file (see the comments). Nothing here is process-wide: two sessions can
// run side by side.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_console.h"
#include "core/colors.h"
#include "core/escape_sequences.h"
#include "core/text_screen.h"
#include "core/visit_summary.h"
#include "door/caller_port.h"
#include "door/caller_terminal.h"
#include "door/door_identity.h"
#include "door/drop_file_naming.h"
#include "door/error_trap_notes.h"
#include "door/input_state.h"
#include "door/line_setup.h"
#include "door/location_label.h"
#include "door/machine.h"
#include "door/time_account.h"
#include "dropfile/command_line.h"
#include "dropfile/door_context.h"
#include "os/dos_files.h"
#include "os/file_lock.h"

// What main (or a test) tells a new session.
struct DoorSetup {
  std::string directory;    // the door directory: every relative DOS name starts here
  std::string commandTail;  // as DOS hands it over (see CommandTailOf in dropfile/command_line.h)
  // The program's arguments as given, when there are any: the command tail and the door's options
  // both come from them.
  std::vector<std::string> arguments = {};
};

// How long an entry may grow and what its last character does. An entry that ends by itself has a
// length to end at, so the two cannot be asked for apart.
class EntryLength {
 public:
  // No limit: only Enter ends the entry.
  static constexpr EntryLength Unlimited() { return {0, false}; }
  // At most n characters (none when n < 1); a key past them only beeps.
  static constexpr EntryLength UpTo(int n) { return {n, false}; }
  // The entry ends by itself once it holds n characters (none when n < 1: Enter ends it).
  static constexpr EntryLength EndsAt(int n) { return {n, n > 0}; }

  constexpr int Max() const { return max_; }
  constexpr bool Limited() const { return max_ > 0; }
  constexpr bool EndsByItself() const { return autoEnter_; }

 private:
  constexpr EntryLength(int max, bool autoEnter) : max_(max), autoEnter_(autoEnter) {}
  int max_;
  bool autoEnter_;
};

// How GetInput asks.
struct InputOptions {
  EntryLength length = EntryLength::Unlimited();
  int32_t timeoutSeconds = 0;  // 0: no timeout; a negative value counts as its absolute value
  int echoFg = kWhite;
  int echoBg = kBlack;
  std::string_view prompt = {};
  int promptFg = kWhite;
  int promptBg = kBlack;
  int promptRow = 0;  // 0 keeps the tracked row or column
  int promptCol = 0;
  bool echo = false;             // typed characters are shown on both screens
  bool suppressNewline = false;  // an entry that ends normally leaves the cursor where it is
};

// How an entry ended.
enum class EntryEnd {
  kEntered,     // Enter, or the length at which it ends by itself
  kTimedOut,    // the entry's own timeout
  kChatEscape,  // the sysop ended the chat (ESC, or the sysop has gone)
};

// What GetInput returns: the text typed ("" unless the entry was entered) and how it ended.
struct InputEntry {
  std::string text = {};
  EntryEnd end = EntryEnd::kEntered;
};

// Whether ExitDoor says goodbye to the caller first.
enum class Goodbye { kShow, kSkip };

class Door {
 public:
  Door(Machine& machine, DoorSetup setup);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // The visit's state.
  Machine& machine;
  DosFileSystem files;
  std::string commandTail;
  DoorOptions options;      // the door's own options, from the arguments in their own case
  DoorContext ctx;          // what the drop files carry
  CallerTerminal terminal;  // the cursor, the local screen, the caller port
  LineSetup lineSetup;      // the FOSSIL role and whether start-up opened the line
  InputState input;         // the inactivity clock and how the last entry ended
  TimeAccount timeAccount;  // the minutes in the door
  DoorIdentity identity;    // the door's title, version and short name, set by the game
  bool chatActive = false;
  bool helpLineShown = false;    // the help version of the status rows is shown
  ErrorTrapNotes errorTrap;      // the last labelled step, the failure's detail and advice
  DropFileNaming dropFileNamed;  // the drop file as the sysop named it, for reports
  VisitPhase visitPhase = VisitPhase::kStarting;  // what the caller is doing, set by the game
  // A dry run of start-up (kelvar --check) that reads and writes nothing: the error trap keeps no
  // log.
  bool writesNothing = false;
  int32_t visitQuestion = 0;  // the question on screen in the question phase

  // The command tail as DOS hands it over (upper-cased, leading blanks removed) and the door's
  // options, from a text whose blanks separate the arguments.
  void SetCommandTail(std::string_view text);

  // Start-up (startup.cpp).
  void DoorStartup();
  // Reads the configuration file the command tail names and the drop file it (or "--dropfile")
  // names into ctx, as start-up does.
  void ReadCallerRecord();
  // Opens the caller line as start-up does; true when a line is open.
  bool OpenCallerLine();
  // The caller line to open and what runs on it (line_choice.cpp).
  struct CallerLineChoice {
    LineRequest request;
    bool telnet = false;   // the telnet filter wraps the line
    bool local = false;    // a DOOR32.SYS local call: no line at all
    std::string notice;    // for the sysop: a local call that may have been meant otherwise
    std::string problem;   // no usable line: what the error log says
    std::string describe;  // the line, for the error log when it cannot be opened
  };
  CallerLineChoice ChooseCallerLine();
  // The caller's terminal shows UTF-8 from now on: the charset filter wraps the line.
  void ConvertForUtf8Caller();
  // In the FOSSIL role ("/FD") an open, or the idle port reset's reopen, must leave the driver's
  // signature in fossilStatus; without it the visit ends with "Fossil driver not initialized!".
  void CheckFossilStatus();

  // The drop files (drop_files.cpp, one row of the table in drop_files.h a kind). ReadDropFile
  // reads the file at ctx.dropFilePath (and the files that go with it) with the file services and
  // fills ctx through the kind's pure reader, which sets dropFileKind; a missing file shows the
  // notice "Error reading System File!!", an unusable one ends in the error trap under the kind's
  // read label. WriteDropFile writes ctx back as dropFileKind says: a kind the BBS does not read
  // back is left alone, and a record of no kind shows the notice "Error writing System File!!".
  void ReadDropFile(DropFileKind kind);
  void WriteDropFile();

  // Leaving the door (exit_door.cpp): goodbye lines, the drop file written back, the line given
  // back. LeaveDoor returns, for the game's own end, which then returns up to the guarded run:
  // an ordinary visit ends without an exception (the first one the process throws makes the
  // unwinder read and sort all of its tables). ExitDoor leaves the door and ends the process
  // with exit code 0 from wherever the visit is.
  void LeaveDoor(Goodbye goodbye);
  [[noreturn]] void ExitDoor(Goodbye goodbye);

  // The error trap (error_trap.cpp).
  [[noreturn]] void ErrorTrap(int errorNumber, LocationLabel label);
  // The big "ERROR!" notice on the local screen only.
  void ErrorNotice(std::string_view text);
  // Tells the sysop why the door could not serve the caller, where a sysop with no local console
  // looks (the machine's system log and standard error): "node N: " and the report, which says
  // what was being done, on which file, and what to do about it (sysop_report.cpp).
  void ReportToSysop(std::string_view report);
  // The report of a fatal error: the step, the failed operation, the advice and the log's numbers,
  // with why TESSEL.ERR has no line for it when logProblem says so ("" once it is logged).
  std::string FatalErrorReport(int errorNumber, LocationLabel label,
                               std::string_view logProblem) const;
  // The configuration file as the command line names it, in its own case.
  std::string ConfigFileNamed() const;
  // Runs the body to the end of the process as main does: ProcessEnd gives the exit code, a
  // DosError or any other exception goes through ErrorTrap.
  int RunGuarded(const std::function<void()>& body);

  // Clears both screens (terminal.ClearScreen) and redraws the status rows (output.cpp).
  void ClearScreen(int bg);

  // The sysop's status rows and the time accounting (status_line.cpp).
  void RefreshStatus();
  void ToggleHelpLine();
  // The game says what the caller is doing; the machine shows it to the sysop's monitor.
  void SetVisitPhase(VisitPhase phase, int32_t question = 0);
  // Tells the machine who is on, the minutes left and the phase (every RefreshStatus does).
  void DescribeVisit();

  // The input engine (input_engine.cpp): one entry from the caller or the sysop's keyboard.
  InputEntry GetInput(const InputOptions& asked);
  // Time of day in seconds, 0-86399.
  int32_t ClockSeconds();

  // The watchdogs (watchdogs.cpp).
  void CheckTimeLimits(int32_t& lastKeyTime);
  // Runs while a send waits for room on a full line: the time accounting, the inactivity timeout
  // and the time limit (not the idle port reset: the line is busy), and the local screen drawn
  // for the sysop's monitor.
  void CheckTimeLimitsWhileLineFull();
  // Whole seconds from now to the next second at which CheckTimeLimits can act (the inactivity
  // timeout, the time limit, an idle port reset); 1 when that is the next second.
  int SecondsUntilTimeLimitsAct(int32_t lastKeyTime);
  [[noreturn]] void CarrierLost();
  // A caller who hung up while the door waited for something other than a key (the sysop's
  // shell, another node's lock) ends the visit down the carrier-loss path; returns otherwise.
  void EndVisitIfHungUp();
  // The pause between two tries of a lock another node holds: a short sleep on the machine, after
  // which a caller who has hung up ends the visit (before anything of the change is written).
  FileLock::Pause LockPause();

  // The sysop's keys, chat and shell (sysop_keys.cpp).
  void HandleSysopKey(int code);
  void SysopChat();
  void SysopShell();
  // Clears the screen with its status rows and repaints a saved screen (rows 1-23) on both sides.
  void ScreenRestore(const ScreenBuffer& buffer);

  // Prompts and file display (prompts.cpp).
  void PressEnter();
  // The key the caller or the sysop answered with: Enter, or "E" to leave the file.
  InputEntry PressEnterOrExit();
  void ShowFile(std::string_view fileName, bool pressEnter = false);
  void ShowPagedFile(std::string_view fileName);

  // The probe of the caller's terminal (terminal_detection.cpp).
  void DetectAnsi();
  // Run by DetectAnsi once the terminal has answered (charset_probe.cpp): a terminal that shows
  // UTF-8 gets the charset filter on its line. "/UTF8" and "/CP437" skip it.
  void ProbeCharset();

  // Local machine services (machine_services.cpp).
  // True when the DOS name is an existing regular file that can be opened for reading.
  bool FileExists(std::string_view name) const;
};

// One character gives its code; a zero byte plus scan code gives scan code x 256.
int KeyCodeOf(std::string_view key);

// Key codes of the sysop keys, as KeyCodeOf gives them.
namespace SysopKey {
constexpr int kUp = 18432;
constexpr int kDown = 20480;
constexpr int kLeft = 19200;
constexpr int kRight = 19712;
constexpr int kEscape = 27;
constexpr int kHome = 18176;
constexpr int kF3 = 15616;
constexpr int kF4 = 15872;
constexpr int kF5 = 16128;
constexpr int kF7 = 16640;
constexpr int kF8 = 16896;
constexpr int kF9 = 17152;
constexpr int kF10 = 17408;
constexpr int kAltX = 11520;
constexpr int kAltN = 12544;
}  // namespace SysopKey
