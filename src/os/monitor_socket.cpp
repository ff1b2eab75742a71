#include "os/monitor_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "core/text_helpers.h"
#include "os/unique_fd.h"

namespace {

constexpr std::string_view kSocketPrefix = "node";
constexpr std::string_view kSocketSuffix = ".sock";

std::string ErrnoText(int error) {
  return std::strerror(error);
}

std::string OctalMode(mode_t mode) {
  std::string text;
  for (int shift = 9; shift >= 0; shift -= 3)
    text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

bool Digits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ProcessExists(pid_t pid) {
  return kill(pid, 0) == 0 || errno == EPERM;
}

// Connects to a socket of the directory; 0 or the errno of the failure.
int ConnectTo(const RunDirectory& dir, const std::string& name, UniqueFd& fd) {
  fd.Reset();
  sockaddr_un address{};
  if (!dir.Address(name, address)) return ENAMETOOLONG;
  UniqueFd s(NewMonitorSocket());
  if (!s.Valid()) return errno;
  if (connect(s.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return errno;
  fd = std::move(s);
  return 0;
}

// A folder's path with one more name: one slash between them whatever the folder's path ends in
// ("/" and "/srv/door/" included).
std::string Beneath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(name);
}

}  // namespace

int NewMonitorSocket() {
  return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

std::string MonitorRunDirectory(std::string_view runtimeDir, std::string_view doorDirectory) {
  if (!runtimeDir.empty() && runtimeDir[0] == '/') return Beneath(runtimeDir, "kelvar");
  return Beneath(doorDirectory, ".kelvar");
}

std::string MonitorSocketName(int node, pid_t pid) {
  return std::string(kSocketPrefix) + Decimal(std::max(node, 0)) + "-" + Decimal(pid) +
         std::string(kSocketSuffix);
}

bool ParseMonitorSocketName(std::string_view name, int& node, pid_t& pid) {
  if (name.size() <= kSocketPrefix.size() + kSocketSuffix.size() ||
      name.substr(0, kSocketPrefix.size()) != kSocketPrefix || !EndsWith(name, kSocketSuffix))
    return false;
  std::string_view middle =
      name.substr(kSocketPrefix.size(), name.size() - kSocketPrefix.size() - kSocketSuffix.size());
  size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return false;
  std::string_view nodeText = middle.substr(0, dash);
  std::string_view pidText = middle.substr(dash + 1);
  if (!Digits(nodeText) || !Digits(pidText)) return false;
  node = std::stoi(std::string(nodeText));
  pid = static_cast<pid_t>(std::stol(std::string(pidText)));
  return pid > 0;
}

std::string MonitorLogLine(std::string_view what, const LocalDateTime& when) {
  return "Kelvar: " + std::string(what) + " ON " + TwoDigits(when.month) + "-" +
         TwoDigits(when.day) + "-" + Decimal(when.year) + " AT " + TwoDigits(when.hour) + ":" +
         TwoDigits(when.minute) + ":" + TwoDigits(when.second);
}

bool RunDirectory::OpenExisting(const std::string& path, std::string& problem) {
  fd_.Reset();
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) {
    int error = errno;
    struct stat info {};
    bool link = lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    problem = path + ": " + (link ? std::string("a link, not a directory") : ErrnoText(error));
    errno = error;
    return false;
  }
  fd_ = std::move(fd);
  path_ = path;
  return true;
}

bool RunDirectory::OpenTrusted(const std::string& path, std::string& problem) {
  if (!OpenExisting(path, problem)) return false;
  struct stat info {};
  if (fstat(fd_.Get(), &info) != 0) {
    problem = path + ": " + ErrnoText(errno);
  } else if (info.st_uid != geteuid() && info.st_uid != 0) {
    problem = path + " belongs to uid " + Decimal(info.st_uid) +
              ", not to you or root: skipped — run kelvar monitor as the door's user";
  } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    problem = path + " may be written by others (mode " + OctalMode(info.st_mode) + "): skipped";
  } else {
    return true;
  }
  fd_.Reset();
  errno = EPERM;
  return false;
}

bool RunDirectory::Prepare(const std::string& path, std::string& problem) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "cannot create " + path + ": " + ErrnoText(errno);
    return false;
  }
  if (!OpenExisting(path, problem)) return false;
  struct stat info {};
  if (fstat(fd_.Get(), &info) != 0) {
    problem = path + ": " + ErrnoText(errno);
    fd_.Reset();
    return false;
  }
  if (info.st_uid != geteuid()) {
    problem = path + " belongs to uid " + Decimal(info.st_uid) + ", not to the door's user";
    fd_.Reset();
    return false;
  }
  if ((info.st_mode & 077) != 0 && fchmod(fd_.Get(), 0700) != 0) {
    problem = "cannot close " + path + " to other users: " + ErrnoText(errno);
    fd_.Reset();
    return false;
  }
  return true;
}

bool RunDirectory::Address(const std::string& name, sockaddr_un& address) const {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // Through the open directory itself when /proc shows it (any length of path fits), else by
  // its path when that fits.
  std::string through = "/proc/self/fd/" + Decimal(fd_.Get()) + "/" + name;
  std::string direct = path_ + "/" + name;
  const std::string* chosen = nullptr;
  if (fd_.Valid() && access("/proc/self/fd", X_OK) == 0 && through.size() < sizeof address.sun_path)
    chosen = &through;
  else if (direct.size() < sizeof address.sun_path)
    chosen = &direct;
  if (chosen == nullptr) return false;
  std::memcpy(address.sun_path, chosen->c_str(), chosen->size() + 1);
  return true;
}

std::vector<MonitorSocketEntry> MonitorSocketsIn(const RunDirectory& dir) {
  std::vector<MonitorSocketEntry> entries;
  if (!dir.IsOpen()) return entries;
  UniqueFd copy(openat(dir.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!copy.Valid()) return entries;
  DIR* listing = fdopendir(copy.Get());
  if (listing == nullptr) return entries;
  copy.Release();  // the listing's now
  while (dirent* item = readdir(listing)) {
    MonitorSocketEntry entry;
    entry.name = item->d_name;
    if (!ParseMonitorSocketName(entry.name, entry.node, entry.pid)) continue;
    struct stat info {};
    if (fstatat(dir.Fd(), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(info.st_mode))
      continue;
    entries.push_back(std::move(entry));
  }
  closedir(listing);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::pair(a.node, a.pid) < std::pair(b.node, b.pid);
  });
  return entries;
}

bool MonitorSocketIsStale(const RunDirectory& dir, const MonitorSocketEntry& entry) {
  if (ProcessExists(entry.pid)) return false;
  UniqueFd fd;
  int error = ConnectTo(dir, entry.name, fd);
  return error == ECONNREFUSED || error == ENOENT;
}

int RemoveStaleMonitorSockets(const RunDirectory& dir) {
  int removed = 0;
  for (const MonitorSocketEntry& entry : MonitorSocketsIn(dir)) {
    if (MonitorSocketIsStale(dir, entry) && unlinkat(dir.Fd(), entry.name.c_str(), 0) == 0)
      ++removed;
  }
  return removed;
}

void MonitorLink::Close() {
  fd_.Reset();
}

bool MonitorLink::Connect(const RunDirectory& dir, const std::string& name, std::string& problem) {
  int error = ConnectTo(dir, name, fd_);
  if (error != 0) {
    problem = error == EAGAIN ? std::string("not answering") : ErrnoText(error);
    return false;
  }
  // The sysop's keys go only to a door of this user or root, whoever could name a socket.
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd_.Get(), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) {
    problem = "the door's credentials cannot be read: skipped";
  } else if (cred.uid != geteuid() && cred.uid != 0) {
    problem = "the process behind the socket runs as uid " + Decimal(cred.uid) +
              ", not as you or root: skipped";
  } else {
    return true;
  }
  Close();
  return false;
}

bool MonitorLink::Send(const MonitorRequest& request) {
  if (!fd_.Valid()) return false;
  std::string bytes = EncodeMonitorRequest(request);
  for (;;) {
    ssize_t sent = send(fd_.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    return sent == static_cast<ssize_t>(bytes.size());
  }
}

MonitorLink::Got MonitorLink::Receive(DoorReport& report) {
  if (!fd_.Valid()) return Got::kEnded;
  std::string buffer(kMonitorMessageLimit + 1, '\0');
  for (;;) {
    ssize_t got = recv(fd_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Got::kNothing;
    if (got <= 0) return Got::kEnded;
    std::optional<DoorReport> parsed =
        ParseDoorReport(std::string_view(buffer.data(), static_cast<size_t>(got)));
    if (!parsed) return Got::kEnded;
    report = std::move(*parsed);
    return Got::kReport;
  }
}

MonitorLink::Got MonitorLink::ReceiveWithin(int timeoutMs, DoorReport& report) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Got got = Receive(report);
    if (got != Got::kNothing) return got;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Got::kNothing;
    pollfd p{fd_.Get(), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}
