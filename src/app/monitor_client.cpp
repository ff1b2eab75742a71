#include "app/monitor_client.h"

#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/cp437.h"
#include "core/monitor_protocol.h"
#include "core/text_helpers.h"
#include "os/hangup_signals.h"
#include "os/local_terminal.h"
#include "os/monitor_socket.h"

namespace {

// How long a door has to answer; a door busy drawing a screen answers well inside it.
constexpr int kAnswerMs = 2000;
constexpr auto kNoticeTime = std::chrono::seconds(4);
constexpr std::string_view kDetachKey = "\x1d";  // Ctrl-]
constexpr uint8_t kOverlayAttr = 0x1F;           // bright white on blue
constexpr size_t kNameWidth = 24;
// Keys typed ahead of a door that is not taking them (a paste); more are lost, with a notice.
constexpr size_t kUnsentLimit = 4096;

struct Options {
  std::string dir;  // the door directory whose .kelvar folder is searched
  std::optional<int> node;
  std::optional<pid_t> pid;  // the door's process, for attaching to one of two on a node
  bool help = false;
  std::string problem;
};

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> pidText;
    if (arg == "--pid" && i + 1 < argc) pidText = argv[++i];
    if (arg.substr(0, 6) == "--pid=") pidText = arg.substr(6);
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      options.dir = argv[++i];
    } else if (arg.substr(0, 6) == "--dir=") {
      options.dir = std::string(arg.substr(6));
    } else if (pidText) {
      if (AllDigits(*pidText) && std::atoi(std::string(*pidText).c_str()) > 0)
        options.pid = static_cast<pid_t>(std::atoi(std::string(*pidText).c_str()));
      else
        options.problem = "--pid " + std::string(*pidText) + ": a process id is a number from 1";
    } else if (!options.node && arg.size() <= 5 && AllDigits(arg)) {
      options.node = std::atoi(std::string(arg).c_str());
    } else {
      options.problem = "unexpected argument \"" + std::string(arg) + "\"";
    }
  }
  return options;
}

void Usage(FILE* out) {
  std::fputs(
      "usage: kelvar monitor [--dir DIR] [NODE] [--pid PID]\n"
      "  without NODE: list the doors running without a local console\n"
      "  with NODE:    watch that node's local screen and use the sysop keys (Ctrl-] detaches)\n"
      "  --pid PID:    the door of that process (when two doors run on one node)\n"
      "  --dir DIR:    the door directory (default: the current one); its .kelvar folder is\n"
      "                searched besides $XDG_RUNTIME_DIR/kelvar\n",
      out);
}

std::string Shown(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return Cp437ToUtf8(text);
}

// The run directories to search: $XDG_RUNTIME_DIR/kelvar and the door directory's .kelvar, once
// each, and only those of this user or root that no one else may write. One that cannot be read
// is named on standard error, and `denied` is set.
std::vector<RunDirectory> SearchDirectories(const std::string& doorDirectory, bool& denied) {
  std::vector<std::string> paths;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string fromRuntime = MonitorRunDirectory(runtime != nullptr ? runtime : "", doorDirectory);
  paths.push_back(fromRuntime);
  std::string inDoor = MonitorRunDirectory("", doorDirectory);
  if (inDoor != fromRuntime) paths.push_back(inDoor);
  std::vector<RunDirectory> dirs;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& path : paths) {
    RunDirectory dir;
    std::string problem;
    if (!dir.OpenTrusted(path, problem)) {
      if (errno == EACCES) {
        denied = true;
        problem = path + ": permission denied — run as the door's user";
      }
      if (errno != ENOENT) std::fprintf(stderr, "kelvar monitor: %s\n", problem.c_str());
      continue;
    }
    struct stat info {};
    if (fstat(dir.Fd(), &info) != 0) continue;
    std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    // Sockets of doors that were killed are cleaned up here as well as by the next door.
    RemoveStaleMonitorSockets(dir);
    dirs.push_back(std::move(dir));
  }
  return dirs;
}

// The process ids of the doors on a node that has more than one, "" for a node with one.
std::string SharedNodeText(const std::vector<RunDirectory>& dirs, int node) {
  std::vector<pid_t> pids;
  for (const RunDirectory& dir : dirs)
    for (const MonitorSocketEntry& entry : MonitorSocketsIn(dir))
      if (entry.node == node) pids.push_back(entry.pid);
  if (pids.size() < 2) return "";
  std::string text =
      "node " + Decimal(node) + " has " + Decimal(int(pids.size())) + " doors (processes";
  for (size_t i = 0; i < pids.size(); ++i) text += (i == 0 ? " " : ", ") + Decimal(pids[i]);
  return text + "): attach to one with kelvar monitor --pid PID";
}

std::string SearchedText(const std::string& doorDirectory) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string fromRuntime = MonitorRunDirectory(runtime != nullptr ? runtime : "", doorDirectory);
  std::string inDoor = MonitorRunDirectory("", doorDirectory);
  return inDoor == fromRuntime ? inDoor : fromRuntime + " and " + inDoor;
}

std::string RefusalText(MonitorRefusal reason) {
  switch (reason) {
    case MonitorRefusal::kVersion:
      return "the door speaks another version of the monitor protocol";
    case MonitorRefusal::kNotTheDoorsUser:
      return "refused: you are not the door's user";
    case MonitorRefusal::kTooMany:
      return "refused: too many monitors attached";
  }
  return "refused";
}

// Connects and says hello; the door's welcome, or nothing with the reason in `problem`.
std::optional<DoorWelcome> Greet(MonitorLink& link, const RunDirectory& dir,
                                 const MonitorSocketEntry& entry, MonitorIntent intent,
                                 std::string& problem) {
  if (!link.Connect(dir, entry.name, problem)) return std::nullopt;
  if (!link.Send(MonitorHello{.intent = intent})) {
    problem = "not answering";
    return std::nullopt;
  }
  DoorReport report;
  MonitorLink::Got got = link.ReceiveWithin(kAnswerMs, report);
  if (got == MonitorLink::Got::kNothing) {
    problem = "not answering";
    return std::nullopt;
  }
  if (got == MonitorLink::Got::kEnded) {
    problem = "the door closed the connection";
    return std::nullopt;
  }
  if (const auto* refusal = std::get_if<DoorRefusal>(&report)) {
    problem = RefusalText(refusal->reason);
    return std::nullopt;
  }
  const auto* welcome = std::get_if<DoorWelcome>(&report);
  if (welcome == nullptr) {
    problem = "the door did not say hello";
    return std::nullopt;
  }
  if (welcome->version != kMonitorProtocolVersion) {
    problem = "the door speaks monitor protocol version " + Decimal(welcome->version) +
              ", this monitor version " + Decimal(kMonitorProtocolVersion);
    return std::nullopt;
  }
  return *welcome;
}

int ListDoors(const std::string& doorDirectory) {
  bool denied = false;
  std::vector<RunDirectory> dirs = SearchDirectories(doorDirectory, denied);
  std::vector<int> nodes;
  for (const RunDirectory& dir : dirs) {
    for (const MonitorSocketEntry& entry : MonitorSocketsIn(dir)) {
      if (nodes.empty())
        std::printf("Node  %-*s  Left  Doing          Process\n", int(kNameWidth), "Caller");
      if (std::find(nodes.begin(), nodes.end(), entry.node) == nodes.end())
        nodes.push_back(entry.node);
      MonitorLink link;
      std::string problem;
      std::optional<DoorWelcome> welcome = Greet(link, dir, entry, MonitorIntent::kList, problem);
      if (!welcome) {
        std::printf("%4d  (%s)  %d\n", entry.node, problem.c_str(), int(entry.pid));
        continue;
      }
      const VisitSummary& visit = welcome->visit;
      std::printf("%4d  %s  %4d  %-14s %d\n", visit.node,
                  Shown(PadRight(visit.caller, kNameWidth)).c_str(), visit.minutesLeft,
                  VisitPhaseText(visit).c_str(), int(entry.pid));
    }
  }
  for (int node : nodes) {
    std::string shared = SharedNodeText(dirs, node);
    if (!shared.empty()) std::printf("Note: %s.\n", shared.c_str());
  }
  if (!nodes.empty()) return 0;
  // A run directory that could not be read may hold doors: "none" would not be true.
  if (denied) return 1;
  std::printf("No doors to monitor in %s.\n", SearchedText(doorDirectory).c_str());
  return 0;
}

// The attached view: the door's frames on this terminal, the keys to the door.
class View {
 public:
  View(MonitorLink& link, const DoorWelcome& welcome)
      : link_(link), node_(welcome.visit.node), role_(welcome.role), terminal_(0, 1) {}

  // Runs until Ctrl-], the door's end or this terminal's; returns the line to print after.
  std::string Run() {
    if (!terminal_.Start()) return "";
    Notice(RoleText());
    std::string after;
    while (after.empty()) {
      after = TakeReports();
      if (after.empty()) after = TakeKeys();
      if (after.empty() && HangupSignalled()) after = "Detached from node " + Decimal(node_) + ".";
      if (!after.empty()) break;
      Draw();
      if (!Wait()) after = "Detached from node " + Decimal(node_) + ".";
    }
    terminal_.Stop();
    return after;
  }

 private:
  using Clock = std::chrono::steady_clock;

  std::string RoleText() const {
    return role_ == MonitorRole::kSteering
               ? "Steering node " + Decimal(node_) + ": your keys are the sysop's. Ctrl-] detaches."
               : "Watching node " + Decimal(node_) +
                     " only: another monitor steers. Ctrl-] detaches.";
  }

  void Notice(const std::string& text) {
    notice_ = text;
    noticeUntil_ = Clock::now() + kNoticeTime;
  }

  std::string TakeReports() {
    for (;;) {
      DoorReport report;
      MonitorLink::Got got = link_.Receive(report);
      if (got == MonitorLink::Got::kNothing) return "";
      if (got == MonitorLink::Got::kEnded)
        return "The door on node " + Decimal(node_) + " has ended.";
      if (auto* frame = std::get_if<DoorFrame>(&report)) {
        screen_ = frame->screen;
      } else if (auto* visit = std::get_if<VisitSummary>(&report)) {
        node_ = visit->node;
      } else if (auto* role = std::get_if<DoorRole>(&report)) {
        role_ = role->role;
        Notice(RoleText());
      } else if (auto* notice = std::get_if<DoorNotice>(&report)) {
        Notice(notice->text);
      }
    }
  }

  std::string TakeKeys() {
    for (std::string key = terminal_.ReadKey(); !key.empty(); key = terminal_.ReadKey()) {
      if (key == kDetachKey) {
        Flush();
        return "Detached from node " + Decimal(node_) + "; the door goes on.";
      }
      if (role_ != MonitorRole::kSteering) {
        Notice(RoleText());
      } else if (unsent_.size() < kUnsentLimit) {
        unsent_.push_back(key);
      } else {
        Notice("The door is not taking keys: that key was lost.");
      }
    }
    Flush();
    return "";
  }

  // Sends the keys typed so far, as many as the door takes now; the rest go when it takes more.
  void Flush() {
    while (!unsent_.empty() && link_.Send(MonitorKey{unsent_.front()})) unsent_.pop_front();
  }

  void Draw() {
    bool noticeShown = Clock::now() < noticeUntil_;
    // A terminal too short for the screen says so on its note row while no notice is shown.
    std::string shortNote = terminal_.ShortNote();
    std::string note = noticeShown ? notice_ : shortNote.empty() ? RoleText() : shortNote;
    TextScreen shown = screen_;
    bool noteRow = terminal_.DrawNote(note);
    // Without a row of its own a notice covers the bottom status row for a while.
    if (!noteRow && noticeShown) {
      for (int col = 1; col <= TextScreen::kCols; ++col) {
        size_t at = static_cast<size_t>(col - 1);
        uint8_t ch = at < note.size() ? static_cast<uint8_t>(note[at]) : ' ';
        shown.WriteCell(TextScreen::kRows, col, ch, kOverlayAttr);
      }
    }
    terminal_.Render(shown);
    if (noteRow) terminal_.DrawNote(note);
  }

  // Waits for the door or a key; false when this terminal has gone.
  bool Wait() {
    if (terminal_.KeyPending()) return true;
    short linkEvents = static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT));
    pollfd fds[2] = {{link_.Fd(), linkEvents, 0}, {terminal_.InputFd(), POLLIN, 0}};
    timespec span{1, 0};
    auto left = noticeUntil_ - Clock::now();
    if (left > Clock::duration::zero() && left < std::chrono::seconds(1))
      span = timespec{
          0, static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count())};
    if (WaitWithHangups(fds, 2, &span) > 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
      return false;
    return true;
  }

  MonitorLink& link_;
  int node_;
  MonitorRole role_;
  LocalTerminal terminal_;
  TextScreen screen_;
  std::string notice_;
  Clock::time_point noticeUntil_{};
  std::deque<std::string> unsent_;  // keys typed that the door has not taken yet
};

int Attach(const std::string& doorDirectory, std::optional<int> node, std::optional<pid_t> pid) {
  if (!isatty(0) || !isatty(1)) {
    std::fputs("kelvar monitor: attaching needs a terminal\n", stderr);
    return 2;
  }
  bool denied = false;
  std::vector<RunDirectory> dirs = SearchDirectories(doorDirectory, denied);
  if (node && !pid) {
    std::string shared = SharedNodeText(dirs, *node);
    if (!shared.empty()) {
      std::fprintf(stderr, "kelvar monitor: %s\n", shared.c_str());
      return 1;
    }
  }
  std::string problems;
  for (const RunDirectory& dir : dirs) {
    for (const MonitorSocketEntry& entry : MonitorSocketsIn(dir)) {
      if ((node && entry.node != *node) || (pid && entry.pid != *pid)) continue;
      MonitorLink link;
      std::string problem;
      std::optional<DoorWelcome> welcome = Greet(link, dir, entry, MonitorIntent::kAttach, problem);
      if (!welcome) {
        problems += "\n  process " + Decimal(entry.pid) + ": " + problem;
        continue;
      }
      InstallHangupSignals();
      std::string after = View(link, *welcome).Run();
      if (!after.empty()) std::printf("%s\n", after.c_str());
      return after.empty() ? 1 : 0;
    }
  }
  std::string which = pid ? "with process id " + Decimal(*pid) : "on node " + Decimal(*node);
  if (pid && node) which = "on node " + Decimal(*node) + " " + which;
  std::fprintf(stderr, "kelvar monitor: no door %s to attach to in %s%s\n", which.c_str(),
               SearchedText(doorDirectory).c_str(), problems.c_str());
  return 1;
}

}  // namespace

int RunMonitor(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  if (options.help) {
    Usage(stdout);
    return 0;
  }
  if (!options.problem.empty()) {
    std::fprintf(stderr, "kelvar monitor: %s\n", options.problem.c_str());
    Usage(stderr);
    return 2;
  }
  std::string doorDirectory = options.dir;
  if (doorDirectory.empty()) {
    std::error_code error;
    doorDirectory = std::filesystem::current_path(error).string();
    if (error) doorDirectory = ".";
  }
  if (options.node || options.pid) return Attach(doorDirectory, options.node, options.pid);
  return ListDoors(doorDirectory);
}
