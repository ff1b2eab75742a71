// One BBS node for the benchmarks: a door directory with a DOOR.SYS for a remote caller, the real
// door started on a pseudo-terminal with "/FD", and the steps that bring it to its main menu.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "e2e/pty_door.h"

// Nanoseconds on the monotonic clock.
int64_t NowNs();

// A door directory ready for a remote call: the demo data, DOOR.CFG naming DOOR.SYS, a DOOR.SYS.
std::string MakeRemoteDoorDir();
// A copy of a door directory in a fresh temporary directory.
// Removes a door directory; a door still finishing its files there (a hang-up's drop file) may
// make the first try fail, so it tries again a moment later rather than end the run.
void RemoveDoorDir(const std::string& dir);
std::string CopyDoorDir(const std::string& from);

// Time the scheduler has run the process (/proc/PID/schedstat), in seconds; -1 when it is gone.
// Exact to the nanosecond, where the clock ticks of /proc/PID/stat charge a process that wakes
// briefly nothing at all.
double RunSeconds(pid_t pid);
// Times the process has gone to sleep of its own accord (voluntary_ctxt_switches): each is one
// wake-up later. -1 when it is gone.
long VoluntarySwitches(pid_t pid);
// Peak resident set (VmHWM) in KiB; -1 once the process has ended.
long PeakRssKib(pid_t pid);
// Proportional set size (Pss of /proc/PID/smaps_rollup) in KiB: the process's private pages and
// its share of the pages it shares with others; -1 once the process has ended.
long PssKib(pid_t pid);

class DoorNode {
 public:
  enum class Stage { Probe, Title, TitlePrompt, Menu, AtMenu, Failed };

  explicit DoorNode(std::string dir) : dir_(std::move(dir)) {}

  void Start(const std::string& binary);
  // Reads what has arrived, answers the probe and the title screen's Enter prompt; never blocks.
  void Advance();
  // Advance until the main menu waits for a key (and its output has settled); false on timeout.
  bool RunToMenu(int timeoutMs);
  // Pumps until the door's output since `from` holds bytes; false on timeout.
  bool WaitAfter(const std::string& bytes, size_t from, int timeoutMs);
  // Where the next output will begin in the raw byte record.
  size_t Mark() const { return door_.raw.size(); }

  PtyDoor& door() { return door_; }
  Stage stage() const { return stage_; }
  const std::string& dir() const { return dir_; }

 private:
  bool Seen(const std::string& bytes);
  PtyDoor door_;
  std::string dir_;
  Stage stage_ = Stage::Probe;
  size_t searchFrom_ = 0;
};

// Waits up to ms for output on any of the nodes' lines (to sleep while many doors run).
void WaitForAnyOutput(const std::vector<std::unique_ptr<DoorNode>>& nodes, int ms);
