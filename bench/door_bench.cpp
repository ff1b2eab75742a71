// Benchmarks of the real door, driven as a BBS drives it: standard I/O on a pseudo-terminal, a
// DOOR.SYS drop file and "/FD". Prints one figure a line, the median of repeated runs with the
// smallest and largest run and the goal. Usage: kelvar_bench [BUILD_DIR]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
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

namespace fs = std::filesystem;

namespace {
using Nodes = std::vector<std::unique_ptr<DoorNode>>;

constexpr int kRuns = 3;
constexpr int kIdleSeconds = 30;
constexpr int kEchoKeys = 2000;
constexpr int kManyNodes = 200;
const std::string kArtStart = "KELVAR-BENCH-ART-START";
const std::string kArtEnd = "KELVAR-BENCH-ART-END";

void Progress(const char* what) {
  std::fprintf(stderr, "kelvar_bench: %s\n", what);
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
    node->door().Pump(0);
  }
  return all;
}

// The CPU each door uses over a quiet spell, as a percentage of one core: from the clock ticks
// charged (CpuSeconds) and, finer, from the scheduler's run time (RunSeconds).
struct IdleCpu {
  std::vector<double> ticked;
  std::vector<double> run;
};

IdleCpu IdleCpuPercents(Nodes& nodes, int seconds) {
  std::vector<double> ticks, runs;
  for (auto& node : nodes) {
    ticks.push_back(CpuSeconds(node->door().pid));
    runs.push_back(RunSeconds(node->door().pid));
  }
  int64_t start = NowNs();
  int64_t end = start + int64_t(seconds) * 1000000000;
  while (NowNs() < end) {
    WaitForAnyOutput(nodes, static_cast<int>((end - NowNs()) / 1000000) + 1);
    for (auto& node : nodes) node->door().Pump(0);
  }
  double elapsed = double(NowNs() - start) / 1e9;
  IdleCpu idle;
  for (size_t i = 0; i < nodes.size(); ++i) {
    pid_t pid = nodes[i]->door().pid;
    idle.ticked.push_back(100.0 * (CpuSeconds(pid) - ticks[i]) / elapsed);
    idle.run.push_back(100.0 * (RunSeconds(pid) - runs[i]) / elapsed);
  }
  return idle;
}

std::string RunTimeNote(const std::vector<double>& percents) {
  char note[64];
  std::snprintf(note, sizeof note, "scheduler run time %.4f %%", Median(percents));
  return note;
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

// Microseconds from each printable key written at the menu prompt to its echo; empty on failure.
std::vector<double> EchoLatencies(DoorNode& node) {
  // Letters that never occur inside the door's colour and cursor sequences.
  const std::string keys = "qwrtyiopxzv";
  constexpr int kLine = 25;  // erased before the echo reaches the last column
  int fd = node.door().master;
  std::string pending;
  std::vector<double> us;
  int onLine = 0;
  for (int i = 0; i < kEchoKeys; ++i) {
    char c = keys[static_cast<size_t>(i) % keys.size()];
    int64_t sent = NowNs();
    if (write(fd, &c, 1) != 1 || !ReadUntil(fd, pending, std::string(1, c), 2000)) return {};
    us.push_back(double(NowNs() - sent) / 1e3);
    if (++onLine == kLine || i + 1 == kEchoKeys) {
      for (; onLine > 0; --onLine)
        if (write(fd, "\b", 1) != 1 || !ReadUntil(fd, pending, "\b \b", 2000)) return {};
    }
  }
  return us;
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

// A screen file of `size` bytes of ANSI colour block art between the two markers. The door never
// sends a file's last byte, so an end-of-file mark follows the end marker.
std::string MakeAnsiArt(size_t size) {
  const unsigned char blocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, ' '};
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

// The help screen (the 1 MiB file) shown from the menu, and back to the menu.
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

void EndDoors(Nodes& nodes) {
  for (auto& node : nodes) node->door().Hangup();
  for (auto& node : nodes) node->door().WaitExit(8000);
  for (auto& node : nodes) fs::remove_all(node->dir());
  nodes.clear();
}

Nodes MakeNodes(const std::string& templateDir, int count) {
  Nodes nodes;
  for (int i = 0; i < count; ++i)
    nodes.push_back(std::make_unique<DoorNode>(CopyDoorDir(templateDir)));
  return nodes;
}

Figure StartupToProbe(const std::string& binary, const std::string& dir) {
  Figure f{"startup_to_probe_ms", "ms", 10, 2, {}, ""};
  for (int run = 0; run < 5; ++run) {
    PtyDoor door;
    int64_t start = NowNs();
    door.Start(binary, {"DOOR.CFG", "/FD"}, dir);
    std::string pending;
    if (ReadUntil(door.master, pending, "\x1b[6n", 5000))
      f.samples.push_back(double(NowNs() - start) / 1e6);
    door.Signal(SIGHUP);
    door.WaitExit(8000);
  }
  return f;
}

// One door at a time: idle at the menu, echo, then a whole game, on kRuns doors side by side.
void OneDoorFigures(const std::string& binary, const std::string& templateDir) {
  Figure idle{"idle_cpu_percent", "%", 0.1, 3, {}, ""};
  Figure p50{"echo_latency_us_p50", "us", 100, 0, {}, ""};
  Figure p99{"echo_latency_us_p99", "us", 1000, 0, {}, ""};
  Figure rss{"peak_rss_kib", "KiB", 4096, 0, {}, "VmHWM through a whole game"};
  Nodes nodes = MakeNodes(templateDir, kRuns);
  Progress("one door: to the menu, idle (each measured alone, side by side)");
  if (StartAtMenu(nodes, binary, 60000)) {
    IdleCpu spell = IdleCpuPercents(nodes, kIdleSeconds);
    idle.samples = spell.ticked;
    idle.note = RunTimeNote(spell.run);
    Progress("one door: echo");
    for (auto& node : nodes) {
      std::vector<double> us = EchoLatencies(*node);
      if (us.empty()) continue;
      p50.samples.push_back(Percentile(us, 0.50));
      p99.samples.push_back(Percentile(us, 0.99));
    }
    Progress("one door: whole games");
    std::vector<long> peaks(nodes.size(), -1);
    std::vector<std::thread> games;
    for (size_t i = 0; i < nodes.size(); ++i)
      games.emplace_back([&, i] { peaks[i] = PlayWholeGame(*nodes[i]); });
    for (auto& game : games) game.join();
    for (long kib : peaks)
      if (kib > 0) rss.samples.push_back(double(kib));
  }
  EndDoors(nodes);
  for (const Figure* f : {&idle, &p50, &p99, &rss}) PrintFigure(*f);
}

Figure ShowFileRatio(const std::string& binary, const std::string& templateDir) {
  Figure f{"showfile_ratio", "", 1.25, 2, {}, ""};
  Nodes nodes = MakeNodes(templateDir, 1);
  std::string art = nodes[0]->dir() + "/HELP.DAT";
  WriteTextFile(art, MakeAnsiArt(1 << 20));
  std::vector<double> doorMs, catMs;
  if (StartAtMenu(nodes, binary, 60000)) {
    for (int run = 0; run < 5; ++run) {
      int64_t shown = TimeShowFile(*nodes[0]);
      int64_t cat = TimeCat(art);
      if (shown <= 0 || cat <= 0) continue;
      doorMs.push_back(double(shown) / 1e6);
      catMs.push_back(double(cat) / 1e6);
      f.samples.push_back(double(shown) / double(cat));
    }
  }
  EndDoors(nodes);
  char note[96];
  std::snprintf(note, sizeof note, "door %.1f ms, cat %.1f ms for 1 MiB", Median(doorMs),
                Median(catMs));
  f.note = note;
  return f;
}

Figure ManyNodesIdle(const std::string& binary, const std::string& templateDir) {
  Figure f{"nodes_idle_cpu_percent", "%", 2, 2, {}, ""};
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    Nodes nodes = MakeNodes(templateDir, kManyNodes);
    if (StartAtMenu(nodes, binary, 120000)) {
      for (auto& node : nodes) node->door().Pump(50);
      IdleCpu spell = IdleCpuPercents(nodes, kIdleSeconds);
      double ticked = 0, run = 0;
      for (size_t i = 0; i < spell.ticked.size(); ++i) {
        ticked += spell.ticked[i];
        run += spell.run[i];
      }
      f.samples.push_back(ticked);
      runs.push_back(run);
    } else {
      long ready = std::count_if(nodes.begin(), nodes.end(), [](const auto& node) {
        return node->stage() == DoorNode::Stage::AtMenu;
      });
      std::fprintf(stderr, "kelvar_bench: only %ld of %d doors reached the menu\n", ready,
                   kManyNodes);
    }
    EndDoors(nodes);
  }
  f.note = std::to_string(kManyNodes) + " doors; " + RunTimeNote(runs);
  return f;
}
}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  // Absolute, since each door starts in its own directory.
  std::string binary =
      argc > 1 ? fs::absolute(fs::path(argv[1]) / "kelvar").string() : KelvarBinary();
  std::string templateDir = MakeRemoteDoorDir();
  std::printf("# kelvar door benchmarks: %u cores, medians of repeated runs\n",
              std::thread::hardware_concurrency());
  std::fflush(stdout);

  // An optional second argument picks one group: probe, door, showfile or nodes.
  std::string only = argc > 2 ? argv[2] : "";
  auto wanted = [&](const char* group) { return only.empty() || only == group; };
  if (wanted("probe")) {
    Progress("start-up to probe");
    PrintFigure(StartupToProbe(binary, templateDir));
  }
  if (wanted("door")) OneDoorFigures(binary, templateDir);
  if (wanted("showfile")) {
    Progress("screen file display");
    PrintFigure(ShowFileRatio(binary, templateDir));
  }
  if (wanted("nodes")) {
    Progress("many nodes idle");
    PrintFigure(ManyNodesIdle(binary, templateDir));
  }
  fs::remove_all(templateDir);
  return 0;
}
