// The Unix sockets between a headless door and the sysop's monitor. A door without a local console
// listens on a sequenced-packet socket named after its node and process ("node3-4242.sock") in a
// run directory only its user can enter: $XDG_RUNTIME_DIR/kelvar, else the door directory's
// .kelvar folder. The door's side (MonitorServer) never blocks: a monitor that does not keep up
// loses frames (the next one is whole), a monitor that goes away, or says no hello within two
// seconds of connecting, is dropped. Only the door's own
// user and root are let in (the peer's credentials decide); anything else is refused and logged.
// The sysop's side (MonitorLink) connects, says what it wants, and reads the door's reports.
// The door's side is in monitor_server.cpp, the run directory and the sysop's side in
// monitor_socket.cpp.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_date_time.h"
#include "core/monitor_protocol.h"
#include "core/text_screen.h"
#include "core/visit_summary.h"
#include "os/unique_fd.h"

// A new socket of the kind both sides use: Unix sequenced-packet, non-blocking, closed on exec.
int NewMonitorSocket();

// The run directory: $XDG_RUNTIME_DIR/kelvar when runtimeDir is an absolute path, else the door
// directory's .kelvar folder.
std::string MonitorRunDirectory(std::string_view runtimeDir, std::string_view doorDirectory);

// "node3-4242.sock", and back; false for a name that is not one.
std::string MonitorSocketName(int node, pid_t pid);
bool ParseMonitorSocketName(std::string_view name, int& node, pid_t& pid);

// A TESSEL.ERR line about the monitor: "Kelvar: <what> ON MM-DD-YYYY AT HH:MM:SS".
std::string MonitorLogLine(std::string_view what, const LocalDateTime& when);

// The text the steering monitor gets for F5 (the caller is told nothing).
constexpr std::string_view kShellNotAvailable = "F5: the shell is not available from a monitor";

// An open run directory; sockets are reached through it, so a directory swapped for another
// after it was checked is never used.
class RunDirectory {
 public:
  // The door's run directory, created when missing. It must be a directory (not a link) owned by
  // this user; its permissions become owner-only. False with the reason in `problem`.
  bool Prepare(const std::string& path, std::string& problem);
  // An existing run directory, for looking at the sockets in it; errno tells why it cannot be.
  bool OpenExisting(const std::string& path, std::string& problem);
  // As OpenExisting, for the sysop's monitor: only a directory of this user or root that no one
  // else may write (errno EPERM when it is someone else's), so that nobody else can have put a
  // socket there.
  bool OpenTrusted(const std::string& path, std::string& problem);
  bool IsOpen() const { return fd_.Valid(); }
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_.Get(); }
  // The address of a socket in the directory; false when none fits.
  bool Address(const std::string& name, sockaddr_un& address) const;

 private:
  UniqueFd fd_;
  std::string path_;
};

struct MonitorSocketEntry {
  std::string name;
  int node = 0;
  pid_t pid = 0;
};
// The door sockets in the directory, by node and then process id.
std::vector<MonitorSocketEntry> MonitorSocketsIn(const RunDirectory& dir);
// True when the socket's door is gone: its process no longer exists and nobody listens on it.
bool MonitorSocketIsStale(const RunDirectory& dir, const MonitorSocketEntry& entry);
// Removes the sockets of doors that are gone; returns how many.
int RemoveStaleMonitorSockets(const RunDirectory& dir);

// The door's side: the listening socket and the monitors attached to it.
class MonitorServer {
 public:
  // At most this many monitors at once; the listening socket and each take one poll entry.
  static constexpr int kPeerLimit = 8;
  static constexpr int kPollLimit = 1 + kPeerLimit;

  // A monitor that has not said hello this long after it connected is let go, so that silent
  // connections cannot take every place.
  static constexpr int64_t kHelloMicros = 2'000'000;

  // Lines for the door's error log go to log (refused peers, a socket that cannot be offered);
  // clock is a monotonic clock in microseconds.
  explicit MonitorServer(std::function<void(const std::string&)> log,
                         std::function<int64_t()> clock = SteadyMicros);
  ~MonitorServer();
  MonitorServer(const MonitorServer&) = delete;
  MonitorServer& operator=(const MonitorServer&) = delete;

  // Offers the local screen of this node in the run directory (stale sockets there are removed
  // first); false, logged, when it cannot.
  bool Open(const std::string& runDirectory, int node);
  bool IsOpen() const { return listening_.Valid(); }
  // The listening socket (-1 when closed), and whether any monitor is connected to it.
  int ListenFd() const { return listening_.Get(); }
  bool HasPeers() const { return !peers_.empty(); }
  // The socket's path, "" when closed.
  std::string SocketPath() const;
  // Removes the socket and lets every monitor go.
  void Close();

  // What the monitors' list shows; attached monitors are told of a change. A new node renames
  // the socket.
  void Describe(const VisitSummary& visit);
  // The local screen as it stands; attached monitors get it as their next frame.
  void Publish(const TextScreen& screen);

  // The descriptors to wait on (at most kPollLimit); Service after any of them is ready.
  int FillPollFds(pollfd* fds, int room) const;
  // Without waiting: lets new monitors in, reads what monitors sent, sends what is due.
  void Service();

  // True while a monitor steers (its keys are local keys).
  bool Steering() const;
  bool KeyPending() const { return !keys_.empty(); }
  // The steering monitor's next key ("" for none), as the local keyboard gives keys.
  std::string NextKey();

 private:
  enum class State { kHello, kSteering, kWatching, kGone };
  struct Peer {
    UniqueFd fd;
    State state = State::kHello;
    bool roleDue = false;
    bool visitDue = false;
    bool frameDue = false;
    int64_t helloBy = 0;  // the clock's moment by which a hello must have come
  };

  static int64_t SteadyMicros();
  void Accept();
  // Lets go of the monitors whose hello is overdue.
  void DropSilent();
  void Read(Peer& peer);
  void Handle(Peer& peer, const MonitorRequest& request);
  // Sends one message now; false when the monitor cannot take it now (a gone peer included).
  bool Send(Peer& peer, const std::string& bytes);
  void SendDue(Peer& peer);
  void Drop(Peer& peer);
  // Forgets gone peers; the first watcher takes over the steering from a steerer that left.
  void Sweep();
  const std::string& FrameBytes();

  std::function<void(const std::string&)> log_;
  std::function<int64_t()> clock_;
  RunDirectory dir_;
  std::string name_;
  int node_ = 0;
  UniqueFd listening_;
  std::vector<Peer> peers_;
  std::deque<std::string> keys_;
  VisitSummary visit_;
  TextScreen screen_;
  std::string frameBytes_;  // screen_ encoded, "" until a monitor needs it
};

// The sysop's side of one connection to a door.
class MonitorLink {
 public:
  enum class Got { kNothing, kReport, kEnded };

  // Connects to the socket of that name in the directory; false with the reason in `problem`.
  // A door whose queue of waiting connections is full counts as not answering; a socket whose
  // listener is neither this user nor root is let go at once.
  bool Connect(const RunDirectory& dir, const std::string& name, std::string& problem);
  // Sends without waiting; false when the door cannot take it now or is gone.
  bool Send(const MonitorRequest& request);
  // The next report when one is waiting. kEnded when the door has closed the connection or sent
  // something that is not a report.
  Got Receive(DoorReport& report);
  // As Receive, waiting up to timeoutMs for a report.
  Got ReceiveWithin(int timeoutMs, DoorReport& report);
  int Fd() const { return fd_.Get(); }
  void Close();

 private:
  UniqueFd fd_;
};
