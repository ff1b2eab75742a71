// The door's side of the monitor's socket: the server a door offers its screen on, which takes
// the monitors of its own user (and root), takes keys from the one that steers, and drops a
// monitor that is silent or gone. The run directory and the sysop's side are monitor_socket.cpp.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "core/text_helpers.h"
#include "os/monitor_socket.h"

namespace {

// Keys a steering monitor may have waiting before the door takes them (a paste); more are dropped.
constexpr size_t kKeyLimit = 4096;
// Messages read from one monitor in one service, so that one monitor cannot hold the door.
constexpr int kReadsPerService = 64;
// Any request is far shorter; a longer packet is not one.
constexpr size_t kRequestBuffer = 256;

}  // namespace

MonitorServer::MonitorServer(std::function<void(const std::string&)> log,
                             std::function<int64_t()> clock)
    : log_(std::move(log)), clock_(std::move(clock)) {}

int64_t MonitorServer::SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

MonitorServer::~MonitorServer() {
  Close();
}

bool MonitorServer::Open(const std::string& runDirectory, int node) {
  Close();
  std::string problem;
  std::string where = "no monitor for node " + Decimal(node) + ": ";
  if (!dir_.Prepare(runDirectory, problem)) {
    log_(where + problem);
    return false;
  }
  RemoveStaleMonitorSockets(dir_);
  std::string name = MonitorSocketName(node, getpid());
  sockaddr_un address{};
  if (!dir_.Address(name, address)) {
    log_(where + "the path of " + runDirectory + " is too long for a socket");
    dir_ = RunDirectory();
    return false;
  }
  // A socket left by an earlier process that had this process's number.
  unlinkat(dir_.Fd(), name.c_str(), 0);
  UniqueFd listening(NewMonitorSocket());
  const int fd = listening.Get();
  bool ready =
      fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // The directory already keeps everybody else out; the socket does too.
  ready = ready && fchmodat(dir_.Fd(), name.c_str(), 0600, 0) == 0;
  ready = ready && listen(fd, kPeerLimit) == 0;
  if (!ready) {
    log_(where + "cannot listen on " + runDirectory + "/" + name + ": " + std::strerror(errno));
    listening.Reset();
    unlinkat(dir_.Fd(), name.c_str(), 0);
    dir_ = RunDirectory();
    return false;
  }
  listening_ = std::move(listening);
  name_ = name;
  node_ = node;
  return true;
}

std::string MonitorServer::SocketPath() const {
  return IsOpen() ? dir_.Path() + "/" + name_ : "";
}

void MonitorServer::Close() {
  for (Peer& peer : peers_) Drop(peer);
  peers_.clear();
  keys_.clear();
  if (listening_.Valid()) {
    listening_.Reset();
    unlinkat(dir_.Fd(), name_.c_str(), 0);
  }
  name_.clear();
  dir_ = RunDirectory();
}

void MonitorServer::Describe(const VisitSummary& visit) {
  if (IsOpen() && visit.node != node_) {
    std::string renamed = MonitorSocketName(visit.node, getpid());
    if (renameat(dir_.Fd(), name_.c_str(), dir_.Fd(), renamed.c_str()) == 0) {
      name_ = renamed;
      node_ = visit.node;
    }
  }
  if (visit == visit_) return;
  visit_ = visit;
  for (Peer& peer : peers_) {
    peer.visitDue = true;
    SendDue(peer);
  }
  Sweep();
}

void MonitorServer::Publish(const TextScreen& screen) {
  if (!IsOpen()) return;
  if (!SameView(screen, screen_)) {
    screen_ = screen;
    frameBytes_.clear();
    for (Peer& peer : peers_) peer.frameDue = true;
  }
  for (Peer& peer : peers_) SendDue(peer);
  Sweep();
}

int MonitorServer::FillPollFds(pollfd* fds, int room) const {
  if (!IsOpen() || room < 1) return 0;
  int count = 0;
  fds[count++] = {listening_.Get(), POLLIN, 0};
  for (const Peer& peer : peers_) {
    if (count == room) break;
    bool due = peer.state != State::kHello && (peer.roleDue || peer.visitDue || peer.frameDue);
    fds[count++] = {peer.fd.Get(), static_cast<short>(POLLIN | (due ? POLLOUT : 0)), 0};
  }
  return count;
}

void MonitorServer::Service() {
  if (!IsOpen()) return;
  Accept();
  for (Peer& peer : peers_) Read(peer);
  for (Peer& peer : peers_) SendDue(peer);
  Sweep();
}

bool MonitorServer::Steering() const {
  return std::any_of(peers_.begin(), peers_.end(),
                     [](const Peer& peer) { return peer.state == State::kSteering; });
}

std::string MonitorServer::NextKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void MonitorServer::DropSilent() {
  int64_t now = clock_();
  for (Peer& peer : peers_) {
    if (peer.state != State::kHello || now < peer.helloBy) continue;
    // A hello that came in time and is not read yet still counts.
    Read(peer);
    if (peer.state == State::kHello) Drop(peer);
  }
  std::erase_if(peers_, [](const Peer& peer) { return peer.state == State::kGone; });
}

void MonitorServer::Accept() {
  DropSilent();
  for (;;) {
    int fd = accept4(listening_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    Peer peer;
    peer.fd.Reset(fd);
    peer.helloBy = clock_() + kHelloMicros;
    ucred cred{};
    socklen_t length = sizeof cred;
    bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0;
    if (!known || (cred.uid != geteuid() && cred.uid != 0)) {
      Send(peer, EncodeDoorReport(DoorRefusal{MonitorRefusal::kNotTheDoorsUser}));
      Drop(peer);
      log_(known ? "monitor refused: uid " + Decimal(cred.uid) + " (pid " + Decimal(cred.pid) +
                       ") is not the door's user"
                 : "monitor refused: the peer's credentials cannot be read");
      continue;
    }
    if (peers_.size() >= static_cast<size_t>(kPeerLimit)) {
      Send(peer, EncodeDoorReport(DoorRefusal{MonitorRefusal::kTooMany}));
      Drop(peer);
      continue;
    }
    peers_.push_back(std::move(peer));
  }
}

void MonitorServer::Read(Peer& peer) {
  for (int reads = 0; reads < kReadsPerService && peer.state != State::kGone; ++reads) {
    char buffer[kRequestBuffer];
    ssize_t got = recv(peer.fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      Drop(peer);
      return;
    }
    std::optional<MonitorRequest> request =
        ParseMonitorRequest(std::string_view(buffer, static_cast<size_t>(got)));
    // A monitor that sends something that is not a request is let go.
    if (!request) {
      Drop(peer);
      return;
    }
    Handle(peer, *request);
  }
}

void MonitorServer::Handle(Peer& peer, const MonitorRequest& request) {
  if (const auto* hello = std::get_if<MonitorHello>(&request)) {
    if (peer.state != State::kHello) return Drop(peer);
    if (hello->version != kMonitorProtocolVersion) {
      Send(peer, EncodeDoorReport(DoorRefusal{MonitorRefusal::kVersion}));
      return Drop(peer);
    }
    if (hello->intent == MonitorIntent::kList) {
      Send(peer, EncodeDoorReport(DoorWelcome{.role = MonitorRole::kListed, .visit = visit_}));
      return Drop(peer);
    }
    MonitorRole role = Steering() ? MonitorRole::kWatching : MonitorRole::kSteering;
    if (!Send(peer, EncodeDoorReport(DoorWelcome{.role = role, .visit = visit_}))) return;
    peer.state = role == MonitorRole::kSteering ? State::kSteering : State::kWatching;
    peer.frameDue = true;
    return;
  }
  const std::string& key = std::get<MonitorKey>(request).key;
  if (peer.state == State::kHello) return Drop(peer);
  // A watcher's keys go nowhere.
  if (peer.state != State::kSteering) return;
  if (key == std::string("\0\x3f", 2)) {
    Send(peer, EncodeDoorReport(DoorNotice{std::string(kShellNotAvailable)}));
    return;
  }
  if (keys_.size() < kKeyLimit) keys_.push_back(key);
}

bool MonitorServer::Send(Peer& peer, const std::string& bytes) {
  if (peer.state == State::kGone) return false;
  for (;;) {
    ssize_t sent = send(peer.fd.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(bytes.size())) return true;
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    Drop(peer);
    return false;
  }
}

void MonitorServer::SendDue(Peer& peer) {
  if (peer.state != State::kSteering && peer.state != State::kWatching) return;
  if (peer.roleDue) {
    MonitorRole role =
        peer.state == State::kSteering ? MonitorRole::kSteering : MonitorRole::kWatching;
    if (!Send(peer, EncodeDoorReport(DoorRole{role}))) return;
    peer.roleDue = false;
  }
  if (peer.visitDue) {
    if (!Send(peer, EncodeDoorReport(visit_))) return;
    peer.visitDue = false;
  }
  if (peer.frameDue) {
    if (!Send(peer, FrameBytes())) return;
    peer.frameDue = false;
  }
}

void MonitorServer::Drop(Peer& peer) {
  if (peer.fd.Valid()) {
    // What the monitor sent and nobody read would turn its last reports (a refusal) into a
    // reset connection.
    char discard[kRequestBuffer];
    for (int reads = 0; reads < kReadsPerService; ++reads) {
      if (recv(peer.fd.Get(), discard, sizeof discard, MSG_DONTWAIT) <= 0) break;
    }
    peer.fd.Reset();
  }
  peer.state = State::kGone;
}

void MonitorServer::Sweep() {
  std::erase_if(peers_, [](const Peer& peer) { return peer.state == State::kGone; });
  if (Steering()) return;
  auto watcher = std::find_if(peers_.begin(), peers_.end(),
                              [](const Peer& peer) { return peer.state == State::kWatching; });
  if (watcher == peers_.end()) return;
  watcher->state = State::kSteering;
  watcher->roleDue = true;
  SendDue(*watcher);
  std::erase_if(peers_, [](const Peer& peer) { return peer.state == State::kGone; });
}

const std::string& MonitorServer::FrameBytes() {
  if (frameBytes_.empty()) frameBytes_ = EncodeDoorReport(DoorFrame{screen_});
  return frameBytes_;
}
