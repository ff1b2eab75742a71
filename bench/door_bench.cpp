// Benchmarks of the real door, driven as a BBS drives it: standard I/O on a pseudo-terminal, a
// DOOR.SYS drop file and "/FD". Each figure is printed beside its baseline measured in the same
// run through the same pseudo-terminal reader (cat for a screen file, the raw echo program of
// bench/floor for everything else), as medians with their ratio and the goal.
// Usage: kelvar_bench [BUILD_DIR [GROUP]]; GROUP is start, echo, showfile, idle, nodes, packs or
// league.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "door_node.h"
#include "figures.h"
#include "league_bench.h"
#include "pack_figures.h"
#include "syscall_counter.h"

namespace fs = std::filesystem;

namespace {
using Nodes = std::vector<std::unique_ptr<DoorNode>>;

constexpr int kStartRuns = 9;
constexpr int kScreenRuns = 3;
constexpr int kEchoDoors = 3;
constexpr int kEchoKeys = 2000;
constexpr int kBlockKeys = 100;  // keys to one process before the other's turn
constexpr int kShowFileRuns = 21;
constexpr size_t kShowFileBytes = 4 << 20;
// One door's idle spell at a prompt: from the menu to just before the inactivity timeout, so that
// the status refreshes, both idle port resets and the prompt's own timeout are all in it.
constexpr int kIdleSpellSeconds = 290;
constexpr int kNodesSpellSeconds = 30;
constexpr int kNodes200Runs = 3;
const std::string kArtStart = "KELVAR-BENCH-ART-START";
const std::string kArtEnd = "KELVAR-BENCH-ART-END";
const std::string kProbe = "\x1b[6n";

void Progress(const std::string& what) {
  std::fprintf(stderr, "kelvar_bench: %s\n", what.c_str());
}

std::string FloorBinary(const std::string& buildDir) {
  return fs::absolute(fs::path(buildDir) / "kelvar_echo_floor").string();
}

// Starts a door for each directory and brings every one to its main menu; false if any failed.
bool StartAtMenu(Nodes& nodes, const std::string& binary, int timeoutMs) {
  for (auto& node : nodes) node->Start(binary);
  int64_t end = NowNs() + int64_t(timeoutMs) * 1000000;
  while (NowNs() < end) {
    bool all = true;
    for (auto& node : nodes) {
      node->Advance();
      all = all && node->stage() == DoorNode::Stage::AtMenu;
    }
    if (all) break;
    WaitForAnyOutput(nodes, 20);
  }
  bool all = true;
  for (auto& node : nodes) {
    if (node->stage() != DoorNode::Stage::AtMenu) all = false;
  }
  // The prompt's own output (colour, cursor placement) settles before anything is measured.
  int64_t settle = NowNs() + 300 * int64_t(1000000);
  while (NowNs() < settle) {
    WaitForAnyOutput(nodes, 20);
    for (auto& node : nodes) node->door().Pump(0);
  }
  return all;
}

void EndDoors(Nodes& nodes) {
  for (auto& node : nodes) node->door().Hangup();
  for (auto& node : nodes) node->door().WaitExit(8000);
  for (auto& node : nodes) RemoveDoorDir(node->dir());
  nodes.clear();
}

Nodes MakeNodes(const std::string& templateDir, int count) {
  Nodes nodes;
  for (int i = 0; i < count; ++i)
    nodes.push_back(std::make_unique<DoorNode>(CopyDoorDir(templateDir)));
  return nodes;
}

// Reads the line until the bytes since the last match hold `want`; false on timeout.
bool ReadUntil(int fd, std::string& pending, const std::string& want, int timeoutMs) {
  char buf[4096];
  size_t at;
  while ((at = pending.find(want)) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
      pending.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EAGAIN)
      return false;
  }
  pending.erase(0, at + want.size());
  return true;
}

// Milliseconds from the exec of a program on a new pseudo-terminal (a terminal answering
// nothing) to its first byte: the child notes the moment just before it execs.
double ExecToFirstByte(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& dir) {
  int moment[2];
  if (pipe2(moment, O_CLOEXEC) != 0) return -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    close(moment[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int64_t now = NowNs();
    if (write(moment[1], &now, sizeof now) != sizeof now) _exit(125);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(moment[1]);
  double ms = -1;
  int64_t execAt = 0;
  if (pid > 0 && read(moment[0], &execAt, sizeof execAt) == sizeof execAt) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) > 0) ms = double(NowNs() - execAt) / 1e6;
  }
  close(moment[0]);
  if (pid > 0) {
    kill(pid, SIGHUP);
    if (master >= 0) close(master);
    waitpid(pid, nullptr, 0);
  }
  return ms;
}

void StartFigures(const std::string& binary, const std::string& floor,
                  const std::string& templateDir) {
  Figure firstByte{.name = "first_byte_ms",
                   .unit = "ms",
                   .decimals = 2,
                   .goal = 1.5,
                   .baselineName = "floor",
                   .note = "exec to the door's first byte, the terminal probe"};
  Progress("start to first byte");
  for (int run = 0; run < kStartRuns; ++run) {
    double door = ExecToFirstByte(binary, {"DOOR.CFG", "/FD"}, templateDir);
    double raw = ExecToFirstByte(floor, {kProbe}, templateDir);
    if (door > 0) firstByte.samples.push_back(door);
    if (raw > 0) firstByte.baseline.push_back(raw);
  }
  PrintFigure(firstByte);

  Figure firstScreen{
      .name = "first_screen_ms",
      .unit = "ms",
      .goal = 4300,
      .note =
          "process start to the title screen's prompt, the terminal answering the probe; "
          "the title's own pause of four units is in it"};
  Progress("start to the first screen");
  std::vector<std::thread> runs;
  std::vector<double> ms(kScreenRuns, -1);
  for (int run = 0; run < kScreenRuns; ++run) {
    runs.emplace_back([&, run] {
      std::string dir = CopyDoorDir(templateDir);
      PtyDoor door;
      int64_t start = NowNs();
      door.Start(binary, {"DOOR.CFG", "/FD"}, dir);
      if (door.WaitForBytes("to Continue", 15000)) ms[run] = double(NowNs() - start) / 1e6;
      door.Hangup();
      door.WaitExit(8000);
      RemoveDoorDir(dir);
    });
  }
  for (auto& run : runs) run.join();
  for (double m : ms)
    if (m > 0) firstScreen.samples.push_back(m);
  PrintFigure(firstScreen);
}

// What one process did over its blocks of keys at its prompt.
struct EchoTally {
  std::vector<double> latencyUs;
  double cpuSeconds = 0;
  long calls = 0;
  bool counted = true;  // every block's calls were counted
  int keys = 0;
  bool failed = false;
};

// Sends one block of kBlockKeys printable keys, one at a time, each after the echo of the one
// before; every 25 keys as many backspaces erase them again (also echoed keys). backspaceEcho is
// what a backspace's echo looks like.
void EchoBlock(PtyDoor& process, const std::string& backspaceEcho, const SyscallCounter& counter,
               EchoTally& tally) {
  // Letters that never occur inside the door's colour and cursor sequences.
  const std::string keys = "qwrtyiopxzv";
  constexpr int kLine = 25;
  int fd = process.master;
  std::string pending;
  double cpu0 = RunSeconds(process.pid);
  long calls0 = counter.Calls();
  int sent = 0;
  int onLine = 0;
  for (int i = 0; i < kBlockKeys; ++i) {
    char c = keys[static_cast<size_t>(i) % keys.size()];
    int64_t start = NowNs();
    if (write(fd, &c, 1) != 1 || !ReadUntil(fd, pending, std::string(1, c), 2000)) {
      tally.failed = true;
      return;
    }
    tally.latencyUs.push_back(double(NowNs() - start) / 1e3);
    ++sent;
    if (++onLine == kLine || i + 1 == kBlockKeys) {
      for (; onLine > 0; --onLine, ++sent) {
        if (write(fd, "\b", 1) != 1 || !ReadUntil(fd, pending, backspaceEcho, 2000)) {
          tally.failed = true;
          return;
        }
      }
    }
  }
  // The pass after the last echo and the wait that follows it belong to the last key.
  usleep(20000);
  long calls = counter.Calls();
  tally.cpuSeconds += RunSeconds(process.pid) - cpu0;
  if (calls < 0 || calls0 < 0) tally.counted = false;
  tally.calls += calls - calls0;
  tally.keys += sent;
}

// kEchoKeys keys to the door and as many to the raw echo program beside it, in alternating blocks
// (the first of each pair taking turns), so that a change in the machine's pace falls on both.
void EchoInBlocks(PtyDoor& door, PtyDoor& floor, EchoTally& doorTally, EchoTally& floorTally) {
  SyscallCounter doorCalls(door.pid);
  SyscallCounter floorCalls(floor.pid);
  if (!doorCalls.ok()) Progress("system calls not counted: " + doorCalls.error());
  for (int block = 0; block < kEchoKeys / kBlockKeys; ++block) {
    if (block % 2 == 0) EchoBlock(door, "\b \b", doorCalls, doorTally);
    EchoBlock(floor, "\b", floorCalls, floorTally);
    if (block % 2 == 1) EchoBlock(door, "\b \b", doorCalls, doorTally);
    if (doorTally.failed || floorTally.failed) return;
  }
}

// One whole game from the main menu to the door's exit; the door's peak resident set in KiB.
long PlayWholeGame(DoorNode& node) {
  PtyDoor& door = node.door();
  long peak = -1;
  auto step = [&](const std::string& keys, const std::string& until, int timeoutMs) {
    size_t from = node.Mark();
    door.Send(keys);
    int64_t end = NowNs() + int64_t(timeoutMs) * 1000000;
    while (door.raw.find(until, from) == std::string::npos) {
      peak = std::max(peak, PeakRssKib(door.pid));
      if (NowNs() >= end) return false;
      door.Pump(20);
    }
    return true;
  };
  bool played = step("1\r", "YOUR ANSWER", 10000);
  for (int q = 0; played && q < 3; ++q) played = step("a\r", "YOUR ANSWER", 10000);
  // The top ten from the question screen: its own Enter prompt, then the game's.
  played = played && step("V\r", "to Continue", 10000) && step("\r", "to Continue", 10000) &&
           step("\r", "YOUR ANSWER", 10000) && step("E\r", "Top Ten List?", 20000) &&
           step("y", "to Continue", 10000) && step("\r", "Thank you for using", 10000);
  if (!played) return -1;
  // The high-water mark, read until the process has gone.
  int64_t end = NowNs() + 10000 * int64_t(1000000);
  for (long kib; (kib = PeakRssKib(door.pid)) >= 0 && NowNs() < end; door.Pump(1))
    peak = std::max(peak, kib);
  return door.WaitExit(10000) == 0 ? peak : -1;
}

// Echo on kEchoDoors doors at their menus, each followed by the raw echo program; then a whole
// game on each door for its peak memory.
void EchoAndMemoryFigures(const std::string& binary, const std::string& floor,
                          const std::string& templateDir) {
  Figure p50{.name = "echo_p50_us",
             .unit = "us",
             .goal = 1.2,
             .goalOn = Figure::GoalOn::kRatio,
             .baselineName = "floor",
             .note = "a caller's key to its echo; door and floor in alternating blocks of " +
                     std::to_string(kBlockKeys) + " keys"};
  Figure p99{.name = "echo_p99_us",
             .unit = "us",
             .goal = 1000,
             .baselineName = "floor",
             .note = "a caller's key to its echo"};
  Figure cpu{.name = "cpu_per_key_us",
             .unit = "us",
             .decimals = 1,
             .goal = 1.5,
             .goalOn = Figure::GoalOn::kRatio,
             .baselineName = "floor",
             .note = "scheduler run time for each echoed key"};
  // Two calls a key, its read and its echo; the door's own timed work (the status refresh each
  // 30 s: the alarm ending a read and being set again) adds about three calls whenever a spell
  // of keys spans one, a few thousandths of a call a key.
  Figure calls{.name = "syscalls_per_key",
               .unit = "calls",
               .decimals = 3,
               .goal = 2.01,
               .baselineName = "floor",
               .note =
                   "every system call for each echoed key, its waits included, counted in "
                   "the kernel; the door's 30-second timer counts in"};
  Figure memory{.name = "peak_memory_kib",
                .unit = "KiB",
                .goal = 1750,
                .baselineName = "floor",
                .note = "VmHWM through a whole remote game; the floor's after its echo runs"};
  Nodes nodes = MakeNodes(templateDir, kEchoDoors);
  Progress("echo: doors to the menu");
  if (StartAtMenu(nodes, binary, 60000)) {
    Progress("echo: each door beside the floor, in alternating blocks of keys");
    for (auto& node : nodes) {
      PtyDoor raw;
      raw.Start(floor, {"ready"}, node->dir());
      EchoTally door;
      EchoTally base;
      if (raw.WaitForBytes("ready", 5000)) EchoInBlocks(node->door(), raw, door, base);
      long rawPeak = PeakRssKib(raw.pid);
      raw.Hangup();
      raw.WaitExit(5000);
      if (door.failed || base.failed || door.keys == 0 || base.keys == 0) continue;
      p50.samples.push_back(Percentile(door.latencyUs, 0.50));
      p99.samples.push_back(Percentile(door.latencyUs, 0.99));
      cpu.samples.push_back(door.cpuSeconds * 1e6 / door.keys);
      p50.baseline.push_back(Percentile(base.latencyUs, 0.50));
      p99.baseline.push_back(Percentile(base.latencyUs, 0.99));
      cpu.baseline.push_back(base.cpuSeconds * 1e6 / base.keys);
      if (door.counted) calls.samples.push_back(double(door.calls) / door.keys);
      if (base.counted) calls.baseline.push_back(double(base.calls) / base.keys);
      if (rawPeak > 0) memory.baseline.push_back(double(rawPeak));
    }
    Progress("memory: whole games");
    std::vector<long> peaks(nodes.size(), -1);
    std::vector<std::thread> games;
    for (size_t i = 0; i < nodes.size(); ++i)
      games.emplace_back([&, i] { peaks[i] = PlayWholeGame(*nodes[i]); });
    for (auto& game : games) game.join();
    for (long kib : peaks)
      if (kib > 0) memory.samples.push_back(double(kib));
  }
  EndDoors(nodes);
  for (const Figure* f : {&p50, &p99, &cpu, &calls, &memory}) PrintFigure(*f);
}

// A screen file of `size` bytes between the two markers: lines of CP437 block art in runs of 4
// to 12 cells, each run in its own colour. The door never sends a file's last byte, so an
// end-of-file mark follows the end marker.
std::string MakeAnsiArt(size_t size) {
  const unsigned char blocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4, 0xCD, ' '};
  std::string art = "\x1b[0m" + kArtStart + "\r\n";
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  size_t body = size - kArtEnd.size() - 1;
  while (art.size() < body) {
    std::string line;
    for (int col = 0; col < 79;) {
      line += "\x1b[" + std::to_string(next(2)) + ";" + std::to_string(30 + next(8)) + ";" +
              std::to_string(40 + next(8)) + "m";
      int run = std::min<int>(4 + static_cast<int>(next(9)), 79 - col);
      line.append(static_cast<size_t>(run), char(blocks[next(sizeof blocks)]));
      col += run;
    }
    art += line + "\r\n";
  }
  art.resize(body, ' ');
  return art + kArtEnd + "\x1a";
}

// Drains the line as fast as it can; nanoseconds from the read that brought the start marker to
// the one that brought the end marker, -1 on failure. Bytes after the end marker go to `rest`.
int64_t TimeArt(int fd, std::string* rest) {
  static char buf[1 << 16];
  std::string window;
  int64_t started = -1;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return -1;
    ssize_t n = read(fd, buf, sizeof buf);
    int64_t now = NowNs();
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return -1;
    window.append(buf, static_cast<size_t>(n));
    const std::string& marker = started < 0 ? kArtStart : kArtEnd;
    size_t at = window.find(marker);
    if (at == std::string::npos) {
      if (window.size() > marker.size()) window.erase(0, window.size() - marker.size());
      continue;
    }
    if (started >= 0) {
      if (rest) *rest = window.substr(at + marker.size());
      return now - started;
    }
    started = now;
    window.erase(0, at + marker.size());
    if ((at = window.find(kArtEnd)) != std::string::npos) return 0;
  }
}

// The same file sent by cat on a pseudo-terminal in the raw mode the door uses.
int64_t TimeCat(const std::string& path) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  int64_t ns = pid > 0 ? TimeArt(master, nullptr) : -1;
  close(slave);
  close(master);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return ns;
}

// The help screen (the art file) shown from the menu, and back to the menu.
int64_t TimeShowFile(DoorNode& node) {
  PtyDoor& door = node.door();
  door.Send("H\r");
  std::string rest;
  int64_t ns = TimeArt(door.master, &rest);
  if (ns < 0) return -1;
  size_t from = node.Mark();
  door.raw += rest;
  if (!node.WaitAfter("to Continue", from, 10000)) return -1;
  from = node.Mark();
  door.Send("\r");
  if (!node.WaitAfter("H = HELP", from, 10000)) return -1;
  door.Pump(300);
  return ns;
}

void ShowFileFigure(const std::string& binary, const std::string& templateDir) {
  Figure f{.name = "screen_file_4mib_ms",
           .unit = "ms",
           .decimals = 1,
           .goal = 1.10,
           .goalOn = Figure::GoalOn::kRatio,
           .baselineName = "cat",
           .note =
               "a 4 MiB ANSI screen file of colour runs and CP437 art to the caller, "
               "against cat of the same file on the same kind of pty, runs taken in turn"};
  Nodes nodes = MakeNodes(templateDir, 1);
  std::string art = nodes[0]->dir() + "/HELP.DAT";
  WriteTextFile(art, MakeAnsiArt(kShowFileBytes));
  Progress("screen file: door and cat in turn");
  if (StartAtMenu(nodes, binary, 60000)) {
    for (int run = 0; run < kShowFileRuns; ++run) {
      int64_t shown = TimeShowFile(*nodes[0]);
      int64_t cat = TimeCat(art);
      if (shown > 0) f.samples.push_back(double(shown) / 1e6);
      if (cat > 0) f.baseline.push_back(double(cat) / 1e6);
    }
  }
  EndDoors(nodes);
  PrintFigure(f);
}

// Counters of a process at rest, read at the start and the end of a spell.
struct Rest {
  double run = 0;
  long wakeups = 0;
  static Rest Of(pid_t pid) { return {RunSeconds(pid), VoluntarySwitches(pid)}; }
};

// One door at its main menu from the moment it got there until just before the inactivity
// timeout, beside the raw echo program at rest for the same spell. Started first, measured last:
// the spell runs while the other groups run.
class IdleSpell {
 public:
  IdleSpell(const std::string& binary, const std::string& floor, const std::string& templateDir)
      : nodes_(MakeNodes(templateDir, 1)) {
    Progress("idle: one door to its menu, and the floor beside it");
    floor_.Start(floor, {}, nodes_[0]->dir());
    if (!StartAtMenu(nodes_, binary, 60000)) return;
    started_ = NowNs();
    door_ = Rest::Of(nodes_[0]->door().pid);
    floorRest_ = Rest::Of(floor_.pid);
  }

  void Finish() {
    if (started_ > 0) {
      Progress("idle: waiting for the end of the door's idle spell");
      int64_t end = started_ + int64_t(kIdleSpellSeconds) * 1000000000;
      while (NowNs() < end) {
        nodes_[0]->door().Pump(
            static_cast<int>(std::min<int64_t>(1000, (end - NowNs()) / 1000000)));
      }
      double seconds = double(NowNs() - started_) / 1e9;
      Rest door = Rest::Of(nodes_[0]->door().pid);
      Rest floor = Rest::Of(floor_.pid);
      wakeups_.samples.push_back(double(door.wakeups - door_.wakeups) / seconds);
      wakeups_.baseline.push_back(double(floor.wakeups - floorRest_.wakeups) / seconds);
      cpu_.samples.push_back(100.0 * (door.run - door_.run) / seconds);
      cpu_.baseline.push_back(100.0 * (floor.run - floorRest_.run) / seconds);
    }
    floor_.Hangup();
    floor_.WaitExit(5000);
    EndDoors(nodes_);
    PrintFigure(wakeups_);
    PrintFigure(cpu_);
  }

 private:
  Nodes nodes_;
  PtyDoor floor_;
  int64_t started_ = -1;
  Rest door_;
  Rest floorRest_;
  Figure wakeups_{.name = "idle_wakeups_per_s",
                  .unit = "/s",
                  .decimals = 3,
                  .goal = 0.1,
                  .baselineName = "floor",
                  .note = "one door at its menu prompt for " + std::to_string(kIdleSpellSeconds) +
                          " s: voluntary context switches a second"};
  Figure cpu_{.name = "idle_cpu_percent",
              .unit = "%",
              .decimals = 5,
              .goal = 0.001,
              .baselineName = "floor",
              .note = "the same spell: scheduler run time, % of one core"};
};

// The sum of the doors' scheduler run time over a spell, as a percentage of one core.
double NodesIdlePercent(Nodes& nodes, int seconds) {
  std::vector<double> before;
  for (auto& node : nodes) before.push_back(RunSeconds(node->door().pid));
  int64_t start = NowNs();
  int64_t end = start + int64_t(seconds) * 1000000000;
  while (NowNs() < end) {
    WaitForAnyOutput(nodes, static_cast<int>((end - NowNs()) / 1000000) + 1);
    for (auto& node : nodes) node->door().Pump(0);
  }
  double elapsed = double(NowNs() - start) / 1e9;
  double total = 0;
  for (size_t i = 0; i < nodes.size(); ++i) total += RunSeconds(nodes[i]->door().pid) - before[i];
  return 100.0 * total / elapsed;
}

// The mean proportional set size of the processes, in KiB; -1 when one has gone.
double MeanPssKib(const std::vector<pid_t>& pids) {
  double total = 0;
  for (pid_t pid : pids) {
    long kib = PssKib(pid);
    if (kib < 0) return -1;
    total += double(kib);
  }
  return pids.empty() ? -1 : total / double(pids.size());
}

// As many raw echo programs as there are doors, each on its own pseudo-terminal and at rest in
// its read: their mean proportional set size, measured as the doors' is.
double FloorsPssKib(const std::string& floor, const std::string& dir, size_t count) {
  std::vector<std::unique_ptr<PtyDoor>> floors;
  std::vector<pid_t> pids;
  for (size_t i = 0; i < count; ++i) {
    floors.push_back(std::make_unique<PtyDoor>());
    floors.back()->Start(floor, {"ready"}, dir);
  }
  bool ready = true;
  for (auto& raw : floors) {
    ready = ready && raw->WaitForBytes("ready", 5000);
    pids.push_back(raw->pid);
  }
  double kib = ready ? MeanPssKib(pids) : -1;
  for (auto& raw : floors) raw->Hangup();
  for (auto& raw : floors) raw->WaitExit(5000);
  return kib;
}

// memory, when given, takes the doors' mean proportional set size at the end of the spell, beside
// as many floors'.
Figure NodesIdle(const std::string& binary, const std::string& floor,
                 const std::string& templateDir, int count, int runs, double goal,
                 Figure* memory = nullptr) {
  Figure f{.name = "nodes" + std::to_string(count) + "_idle_cpu_percent",
           .unit = "%",
           .decimals = 4,
           .goal = goal,
           .baselineName = "floor x" + std::to_string(count),
           .note = std::to_string(count) + " doors at their menus for " +
                   std::to_string(kNodesSpellSeconds) +
                   " s: scheduler run time of them all, % of one core; the floor is one raw "
                   "echo program at rest for the same spell, times " +
                   std::to_string(count)};
  for (int run = 0; run < runs; ++run) {
    Progress(std::to_string(count) + " doors to their menus");
    Nodes nodes = MakeNodes(templateDir, count);
    PtyDoor raw;
    raw.Start(floor, {}, nodes[0]->dir());
    if (StartAtMenu(nodes, binary, 180000)) {
      Progress(std::to_string(count) + " doors idle");
      double floorBefore = RunSeconds(raw.pid);
      int64_t start = NowNs();
      f.samples.push_back(NodesIdlePercent(nodes, kNodesSpellSeconds));
      double seconds = double(NowNs() - start) / 1e9;
      f.baseline.push_back(100.0 * count * (RunSeconds(raw.pid) - floorBefore) / seconds);
      if (memory) {
        Progress(std::to_string(count) + " doors' memory, then as many floors'");
        std::vector<pid_t> pids;
        for (auto& node : nodes) pids.push_back(node->door().pid);
        double doors = MeanPssKib(pids);
        double floors = FloorsPssKib(floor, nodes[0]->dir(), nodes.size());
        if (doors > 0) memory->samples.push_back(doors);
        if (floors > 0) memory->baseline.push_back(floors);
      }
    } else {
      long ready = std::count_if(nodes.begin(), nodes.end(), [](const auto& node) {
        return node->stage() == DoorNode::Stage::AtMenu;
      });
      Progress("only " + std::to_string(ready) + " of " + std::to_string(count) +
               " doors reached the menu");
    }
    raw.Hangup();
    raw.WaitExit(5000);
    EndDoors(nodes);
  }
  return f;
}

// A thousand doors need two descriptors each in this process.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  RaiseDescriptorLimit();
  std::string buildDir = argc > 1 ? argv[1] : KELVAR_BINARY_DIR;
  // Absolute, since each door starts in its own directory.
  std::string binary = fs::absolute(fs::path(buildDir) / "kelvar").string();
  std::string floor = FloorBinary(buildDir);
  std::string templateDir = MakeRemoteDoorDir();
  std::printf(
      "# kelvar door benchmarks: %u cores; medians of repeated runs, each beside its "
      "baseline from the same run\n",
      std::thread::hardware_concurrency());
  std::fflush(stdout);

  std::string only = argc > 2 ? argv[2] : "";
  auto wanted = [&](const char* group) { return only.empty() || only == group; };
  std::unique_ptr<IdleSpell> idle;
  if (wanted("idle")) idle = std::make_unique<IdleSpell>(binary, floor, templateDir);
  if (wanted("start")) StartFigures(binary, floor, templateDir);
  if (wanted("echo")) EchoAndMemoryFigures(binary, floor, templateDir);
  if (wanted("showfile")) ShowFileFigure(binary, templateDir);
  if (wanted("nodes")) {
    PrintFigure(NodesIdle(binary, floor, templateDir, 200, kNodes200Runs, 0.2));
    Figure memory{.name = "nodes1000_pss_kib",
                  .unit = "KiB",
                  .decimals = 1,
                  .goal = 110,
                  .baselineName = "floor",
                  .note =
                      "1,000 doors at their menus: proportional set size (smaps_rollup) of "
                      "them all over 1,000, beside 1,000 floors at rest measured the same way"};
    PrintFigure(NodesIdle(binary, floor, templateDir, 1000, 1, 1.0, &memory));
    PrintFigure(memory);
  }
  if (wanted("packs")) PackFigures(buildDir);
  if (wanted("league")) LeagueFigures(binary);
  if (idle) idle->Finish();
  RemoveDoorDir(templateDir);
  return 0;
}
