// Shared pieces of the fault scenarios: callers' drop files, readers that check the door's data
// files are whole, a watch that counts how often a file is written, waiting for a door's end
// without reaping it, parallel runs, and a tmux session as the sysop's local console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "e2e/pty_door.h"

int64_t SteadyMs();

// What is wrong with a DOOR.SYS written back from original, or "" when it is whole: 52 lines, the
// caller's own lines as they were, the lines the door keeps up to date in their form.
std::string DoorSysDamage(const std::string& written, const std::string& original);

// The correct letters of the demo questions, question 1 first.
std::vector<char> CorrectLetters();

struct PlayerRow {
  std::string name;  // trimmed
  int question = 0;
  int score = 0;
};
// A players record in the file's layout, for seeding.
std::string PlayerRecordBytes(const std::string& name, int question, int score);
// Reads a players file, checking it is a whole number of records and every field is in form;
// returns "" or what is wrong.
std::string ReadPlayersFile(const std::string& path, std::vector<PlayerRow>& rows);

struct TopTenRow {
  int score = 0;
  std::string name;
};
// Reads the top-ten data file: the bulletin's name, then ten "score,name" lines, best first;
// returns "" or what is wrong.
std::string ReadTopTenFile(const std::string& path, std::vector<TopTenRow>& rows);
// The top-ten data file's text for rows (ten of them).
std::string TopTenFileText(const std::vector<TopTenRow>& rows);

// Counts the writes that land on one file of a directory: renames onto it and closes after
// writing it.
class FileWriteWatch {
 public:
  FileWriteWatch(const std::string& dir, const std::string& name);
  ~FileWriteWatch();
  FileWriteWatch(const FileWriteWatch&) = delete;
  FileWriteWatch& operator=(const FileWriteWatch&) = delete;
  int Writes();

 private:
  int fd_ = -1;
  std::string name_;
  int writes_ = 0;
};

// A file a door left behind in its directory (a temporary file, a socket of the monitor's run
// directory), or "" when there is none. The run directory itself stays, empty.
std::string LeftBehind(const std::string& dir);

// Pumps the door's output until its process has ended (left for WaitExit to reap); false on
// timeout. endMs is the moment the end was seen.
bool WaitForDoorEnd(PtyDoor& door, int timeoutMs, int64_t& endMs);

// Pumps until bytes arrive after offset from in the raw stream; false on timeout.
bool WaitForBytesAfter(PtyDoor& door, size_t from, const std::string& bytes, int timeoutMs);

// From the main menu: starts a game, answers the first question with letter (the right one),
// leaves with E, declines the top ten and sees the goodbye and exit code 0. Fatal test failures
// return early; callers wrap it in ASSERT_NO_FATAL_FAILURE.
void PlayOneRightAnswerAndLeave(PtyDoor& door, char letter);

// Waits until the door's side of its line takes no more output, so that its writes wait for the
// caller; false on timeout.
bool WaitForLineFull(const PtyDoor& door, int timeoutMs);

// Runs work(0..count-1) on up to width threads at once.
void InParallel(int count, int width, const std::function<void(int)>& work);

// Starts a door from any thread; starts are serialised.
void StartDoorSafely(PtyDoor& door, const std::vector<std::string>& args, const std::string& dir);

// A tmux server of its own with one 80x25 pane that keeps its last screen when the command ends.
class ConsoleSession {
 public:
  ConsoleSession();
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;
  // Runs the command in an 80-column window of that many rows.
  bool Start(const std::string& shellCommand, int rows = 25);
  std::string Capture() const;
  void Keys(const std::string& keys) const;  // tmux key names, as send-keys takes them
  // The command's exit status once it has ended, else -1.
  int ExitStatus() const;

 private:
  std::string Tmux(const std::string& args) const;
  std::string socket_;
  std::string config_;
  std::string status_;
};

// Polls the console (pumping the caller's line when given) until its screen shows text.
bool WaitForConsole(const ConsoleSession& console, const std::string& text, int timeoutMs,
                    PtyDoor* caller = nullptr);
std::string Shell(const std::string& command);
std::string ShellQuote(const std::string& text);
