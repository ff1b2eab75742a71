// The monitor socket: its run directory and name, stale sockets, and the door's side with real
// monitors connected: who steers and who watches, keys, frames that a slow monitor loses, a
// monitor that goes away, and peers that are refused.
#include "os/monitor_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/door_test.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A process id that belongs to no process: a child that has ended and been reaped.
pid_t GonePid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A socket file nobody listens on, as a killed door leaves it.
void LeaveSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

class MonitorSocketTest : public ::testing::Test {
 protected:
  ~MonitorSocketTest() override { fs::remove_all(door); }

  // A monitor that has said hello; its welcome, or nothing.
  std::optional<DoorWelcome> Attach(MonitorLink& link, MonitorIntent intent) {
    RunDirectory dir;
    std::string problem;
    EXPECT_TRUE(dir.OpenExisting(run, problem)) << problem;
    std::vector<MonitorSocketEntry> sockets = MonitorSocketsIn(dir);
    EXPECT_EQ(sockets.size(), 1u);
    if (sockets.empty() || !link.Connect(dir, sockets[0].name, problem)) return std::nullopt;
    EXPECT_TRUE(link.Send(MonitorHello{.intent = intent}));
    server.Service();
    DoorReport report;
    if (link.Receive(report) != MonitorLink::Got::kReport) return std::nullopt;
    const auto* welcome = std::get_if<DoorWelcome>(&report);
    return welcome ? std::optional(*welcome) : std::nullopt;
  }

  // Every report waiting on the link; ended tells whether the door let it go.
  std::vector<DoorReport> Drain(MonitorLink& link, bool* ended = nullptr) {
    std::vector<DoorReport> reports;
    DoorReport report;
    MonitorLink::Got got;
    while ((got = link.Receive(report)) == MonitorLink::Got::kReport) reports.push_back(report);
    if (ended != nullptr) *ended = got == MonitorLink::Got::kEnded;
    return reports;
  }

  std::string door = MakeTemporaryDirectory();
  std::string run = door + "/.kelvar";
  std::vector<std::string> log;
  MonitorServer server{[this](const std::string& line) { log.push_back(line); }};
};

}  // namespace

TEST(MonitorRunDirectory, XdgRuntimeDirWhenAbsoluteElseTheDoorDirectory) {
  EXPECT_EQ(MonitorRunDirectory("/run/user/1000", "/bbs/door"), "/run/user/1000/kelvar");
  EXPECT_EQ(MonitorRunDirectory("", "/bbs/door"), "/bbs/door/.kelvar");
  EXPECT_EQ(MonitorRunDirectory("relative", "/bbs/door"), "/bbs/door/.kelvar");
  // One slash between, whatever the paths end in: a monitor run from / names "/.kelvar".
  EXPECT_EQ(MonitorRunDirectory("", "/"), "/.kelvar");
  EXPECT_EQ(MonitorRunDirectory("", "/bbs/door//"), "/bbs/door/.kelvar");
  EXPECT_EQ(MonitorRunDirectory("/run/user/1000/", "/bbs/door"), "/run/user/1000/kelvar");
}

// The monitor's side: a run directory only when nobody but its user (or root) can have put a
// socket there.
TEST_F(MonitorSocketTest, TheMonitorTrustsOnlyARunDirectoryNobodyElseMayWrite) {
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  const struct {
    mode_t mode;
    bool trusted;
  } cases[] = {{0700, true}, {0755, true}, {0770, false}, {0777, false}, {01777, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(run.c_str(), c.mode), 0);
    RunDirectory dir;
    std::string problem;
    EXPECT_EQ(dir.OpenTrusted(run, problem), c.trusted) << std::oct << c.mode;
    EXPECT_EQ(dir.IsOpen(), c.trusted);
    if (!c.trusted) {
      EXPECT_EQ(errno, EPERM);
      EXPECT_NE(problem.find(" may be written by others (mode "), std::string::npos) << problem;
    }
  }
  RunDirectory missing;
  std::string problem;
  EXPECT_FALSE(missing.OpenTrusted(run + "/none", problem));
  EXPECT_EQ(errno, ENOENT);
}

TEST(MonitorSocketName, NodeAndProcessRoundTrip) {
  EXPECT_EQ(MonitorSocketName(3, 4242), "node3-4242.sock");
  EXPECT_EQ(MonitorSocketName(-2, 7), "node0-7.sock");
  int node = -1;
  pid_t pid = -1;
  ASSERT_TRUE(ParseMonitorSocketName("node12-99.sock", node, pid));
  EXPECT_EQ(node, 12);
  EXPECT_EQ(pid, 99);
  for (const char* other : {"node12-99.sock.tmp", "node-99.sock", "node12-.sock", "node1299.sock",
                            "nodeX-9.sock", "node1-0.sock", "node1-2-3.sock", "node.sock"})
    EXPECT_FALSE(ParseMonitorSocketName(other, node, pid)) << other;
}

TEST_F(MonitorSocketTest, TheRunDirectoryAndTheSocketAreTheDoorUsersOnly) {
  ASSERT_TRUE(server.Open(run, 2)) << (log.empty() ? "" : log[0]);
  EXPECT_EQ(ModeOf(run), 0700u);
  std::string socketPath = run + "/" + MonitorSocketName(2, getpid());
  EXPECT_EQ(server.SocketPath(), socketPath);
  EXPECT_TRUE(fs::is_socket(socketPath));
  EXPECT_EQ(ModeOf(socketPath), 0600u);
  server.Close();
  EXPECT_FALSE(fs::exists(socketPath));

  // An existing directory open to others is closed to them; a link in its place, or a directory
  // of another user, is never used.
  chmod(run.c_str(), 0755);
  ASSERT_TRUE(server.Open(run, 2));
  EXPECT_EQ(ModeOf(run), 0700u);
  server.Close();
  fs::remove_all(run);
  fs::create_directory(door + "/elsewhere");
  fs::create_directory_symlink(door + "/elsewhere", run);
  EXPECT_FALSE(server.Open(run, 2));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("no monitor for node 2: " + run + ": a link"), std::string::npos) << log[0];
  if (geteuid() == 0) {
    fs::remove(run);
    fs::create_directory(run);
    ASSERT_EQ(chown(run.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(server.Open(run, 2));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("belongs to uid 65534"), std::string::npos) << log[1];
  }
}

TEST_F(MonitorSocketTest, StaleSocketsOfGoneDoorsAreRemovedAndLiveOnesKept) {
  fs::create_directory(run);
  std::string gone = run + "/" + MonitorSocketName(1, GonePid());
  LeaveSocket(gone);
  // A live process's socket stays even when nobody listens on it (its door is starting up).
  std::string starting = run + "/" + MonitorSocketName(4, getppid());
  LeaveSocket(starting);
  std::string other = run + "/notes.txt";
  std::ofstream(other) << "kept";
  ASSERT_TRUE(server.Open(run, 2));
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(starting));
  EXPECT_TRUE(fs::exists(other));
  RunDirectory dir;
  std::string problem;
  ASSERT_TRUE(dir.OpenExisting(run, problem));
  std::vector<MonitorSocketEntry> sockets = MonitorSocketsIn(dir);
  ASSERT_EQ(sockets.size(), 2u);
  EXPECT_EQ(sockets[0].node, 2);
  EXPECT_EQ(sockets[1].node, 4);
  EXPECT_EQ(RemoveStaleMonitorSockets(dir), 0);
}

TEST_F(MonitorSocketTest, TheFirstMonitorSteersTheNextWatchesAndTakesOverWhenItLeaves) {
  ASSERT_TRUE(server.Open(run, 3));
  server.Describe({.node = 3, .caller = "JOHN", .minutesLeft = 30, .phase = VisitPhase::kMenu});
  TextScreen screen;
  screen.WriteCell(5, 5, 'Q', 0x1E);
  server.Publish(screen);

  MonitorLink lister;
  std::optional<DoorWelcome> listed = Attach(lister, MonitorIntent::kList);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->role, MonitorRole::kListed);
  EXPECT_EQ(listed->visit.caller, "JOHN");
  EXPECT_EQ(VisitPhaseText(listed->visit), "menu");
  bool ended = false;
  EXPECT_TRUE(Drain(lister, &ended).empty());
  EXPECT_TRUE(ended);
  EXPECT_FALSE(server.Steering());

  MonitorLink first;
  MonitorLink second;
  ASSERT_EQ(Attach(first, MonitorIntent::kAttach)->role, MonitorRole::kSteering);
  ASSERT_EQ(Attach(second, MonitorIntent::kAttach)->role, MonitorRole::kWatching);
  EXPECT_TRUE(server.Steering());
  std::vector<DoorReport> frames = Drain(first);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(SameView(std::get<DoorFrame>(frames[0]).screen, screen));
  Drain(second);

  // Keys: the steerer's in order, F5 answered with a notice; the watcher's go nowhere.
  for (const std::string& key : {"a"s, "\0\x48"s, "\0\x3f"s, "\r"s}) first.Send(MonitorKey{key});
  second.Send(MonitorKey{"z"});
  server.Service();
  EXPECT_EQ(server.NextKey(), "a");
  EXPECT_EQ(server.NextKey(), "\0\x48"s);
  EXPECT_EQ(server.NextKey(), "\r");
  EXPECT_EQ(server.NextKey(), "");
  std::vector<DoorReport> told = Drain(first);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(std::get<DoorNotice>(told[0]).text, kShellNotAvailable);
  EXPECT_TRUE(Drain(second).empty());

  // Attached monitors hear of a change of the visit; a new node renames the socket.
  server.Describe({.node = 5, .caller = "JOHN", .minutesLeft = 29, .phase = VisitPhase::kTitle});
  EXPECT_EQ(server.SocketPath(), run + "/" + MonitorSocketName(5, getpid()));
  std::vector<DoorReport> visits = Drain(second);
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(std::get<VisitSummary>(visits[0]).minutesLeft, 29);

  // The steerer goes away: it is noticed, and the watcher is told it steers now.
  first.Close();
  server.Service();
  std::vector<DoorReport> promoted = Drain(second);
  ASSERT_EQ(promoted.size(), 1u);
  EXPECT_EQ(std::get<DoorRole>(promoted[0]).role, MonitorRole::kSteering);
  second.Send(MonitorKey{"y"});
  server.Service();
  EXPECT_EQ(server.NextKey(), "y");
  second.Close();
  server.Service();
  EXPECT_FALSE(server.Steering());
  EXPECT_TRUE(log.empty());
}

TEST_F(MonitorSocketTest, AMonitorThatDoesNotReadLosesFramesNotTheDoorsTime) {
  ASSERT_TRUE(server.Open(run, 1));
  MonitorLink slow;
  ASSERT_TRUE(Attach(slow, MonitorIntent::kAttach).has_value());
  TextScreen screen;
  const int kScreens = 500;
  for (int n = 1; n <= kScreens; ++n) {
    screen.WriteCell(1 + n % 25, 1 + n % 80, static_cast<uint8_t>('A' + n % 26), 7);
    server.Publish(screen);
  }
  // The monitor catches up: what it gets ends with the screen as it stands, whole.
  std::vector<DoorReport> frames = Drain(slow);
  EXPECT_LT(frames.size(), static_cast<size_t>(kScreens));
  server.Service();
  std::vector<DoorReport> rest = Drain(slow);
  frames.insert(frames.end(), rest.begin(), rest.end());
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(SameView(std::get<DoorFrame>(frames.back()).screen, screen));
  // The wait asks to be woken when a frame is due again, and not when none is.
  pollfd fds[MonitorServer::kPollLimit];
  ASSERT_EQ(server.FillPollFds(fds, MonitorServer::kPollLimit), 2);
  EXPECT_EQ(fds[1].events & POLLOUT, 0);
}

TEST_F(MonitorSocketTest, MonitorsThatBreakTheProtocolAreLetGo) {
  ASSERT_TRUE(server.Open(run, 1));
  struct Case {
    const char* what;
    std::vector<std::string> packets;
    std::optional<MonitorRefusal> refusal;
  };
  const Case cases[] = {
      {"a key before hello", {"Ka"}, std::nullopt},
      {"not a request", {"garbage"}, std::nullopt},
      {"hello twice",
       {"HKLVM\x01"
        "A",
        "HKLVM\x01"
        "A"},
       std::nullopt},
      {"another version",
       {"HKLVM\x02"
        "A"},
       MonitorRefusal::kVersion},
      {"a packet far too long",
       {"HKLVM\x01"
        "A",
        "K" + std::string(5000, 'k')},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    std::string problem;
    ASSERT_TRUE(dir.OpenExisting(run, problem));
    MonitorLink link;
    ASSERT_TRUE(link.Connect(dir, MonitorSocketsIn(dir)[0].name, problem));
    for (const std::string& packet : c.packets) send(link.Fd(), packet.data(), packet.size(), 0);
    server.Service();
    bool ended = false;
    std::vector<DoorReport> reports = Drain(link, &ended);
    EXPECT_TRUE(ended);
    if (c.refusal) {
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(std::get<DoorRefusal>(reports.back()).reason, *c.refusal);
    }
    EXPECT_FALSE(server.Steering());
    EXPECT_FALSE(server.KeyPending());
  }
}

TEST_F(MonitorSocketTest, APeerOfAnotherUserIsRefusedAndLogged) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ASSERT_TRUE(server.Open(run, 1));
  // The run directory keeps other users out by itself; opened up here, the peer's credentials
  // still do.
  chmod(door.c_str(), 0755);
  chmod(run.c_str(), 0755);
  chmod(server.SocketPath().c_str(), 0666);
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    RunDirectory dir;
    std::string problem;
    MonitorLink link;
    if (!dir.OpenExisting(run, problem) ||
        !link.Connect(dir, MonitorSocketsIn(dir)[0].name, problem))
      _exit(4);
    link.Send(MonitorHello{});
    DoorReport report;
    char got = link.ReceiveWithin(5000, report) == MonitorLink::Got::kReport &&
                       std::holds_alternative<DoorRefusal>(report) &&
                       std::get<DoorRefusal>(report).reason == MonitorRefusal::kNotTheDoorsUser
                   ? 'R'
                   : '?';
    (void)!write(answer[1], &got, 1);
    _exit(0);
  }
  close(answer[1]);
  pollfd p{answer[0], POLLIN, 0};
  char got = 0;
  for (int tries = 0; tries < 50 && got == 0; ++tries) {
    server.Service();
    if (poll(&p, 1, 100) > 0 && read(answer[0], &got, 1) != 1) break;
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(answer[0]);
  EXPECT_EQ(got, 'R') << "child exit " << WEXITSTATUS(status);
  EXPECT_FALSE(server.Steering());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("monitor refused: uid 65534 (pid " + std::to_string(child) +
                        ") is not the door's user"),
            std::string::npos)
      << log[0];
}

TEST(MonitorLogLine, SaysWhatAndWhen) {
  EXPECT_EQ(MonitorLogLine("monitor refused: uid 7 (pid 9) is not the door's user",
                           {1994, 12, 21, 9, 5, 3}),
            "Kelvar: monitor refused: uid 7 (pid 9) is not the door's user ON 12-21-1994 AT "
            "09:05:03");
}

// Eight connections that never say hello take every place for two seconds, no longer: then the
// sysop's monitor gets in.
TEST_F(MonitorSocketTest, MonitorsThatSayNoHelloAreLetGoAfterTwoSeconds) {
  int64_t now = 0;
  MonitorServer silentDoor{[this](const std::string& line) { log.push_back(line); },
                           [&now] { return now; }};
  ASSERT_TRUE(silentDoor.Open(run, 1));
  RunDirectory dir;
  std::string problem;
  ASSERT_TRUE(dir.OpenExisting(run, problem)) << problem;
  const std::string name = MonitorSocketName(1, getpid());
  MonitorLink silent[MonitorServer::kPeerLimit];
  for (MonitorLink& link : silent) {
    ASSERT_TRUE(link.Connect(dir, name, problem)) << problem;
    silentDoor.Service();
  }
  auto attach = [&](MonitorLink& sysop) -> std::optional<DoorReport> {
    if (!sysop.Connect(dir, name, problem) || !sysop.Send(MonitorHello{})) return std::nullopt;
    silentDoor.Service();
    DoorReport report;
    if (sysop.ReceiveWithin(1000, report) != MonitorLink::Got::kReport) return std::nullopt;
    return report;
  };
  struct Case {
    int64_t at;
    bool welcomed;
  };
  for (const Case& c : {Case{1'999'999, false}, Case{2'000'000, true}}) {
    now = c.at;
    MonitorLink sysop;
    std::optional<DoorReport> report = attach(sysop);
    ASSERT_TRUE(report.has_value()) << c.at;
    EXPECT_EQ(std::holds_alternative<DoorWelcome>(*report), c.welcomed) << c.at;
    if (!c.welcomed) {
      const auto* refusal = std::get_if<DoorRefusal>(&*report);
      ASSERT_NE(refusal, nullptr);
      EXPECT_EQ(refusal->reason, MonitorRefusal::kTooMany);
    }
  }
  // The silent ones were let go.
  DoorReport report;
  for (MonitorLink& link : silent) EXPECT_EQ(link.Receive(report), MonitorLink::Got::kEnded);
}
