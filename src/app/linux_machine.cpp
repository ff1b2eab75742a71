#include "app/linux_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/process_end.h"
#include "line/serial_device_line.h"
#include "line/socket_line.h"
#include "line/stdio_line.h"
#include "os/dos_files.h"
#include "os/error_log.h"
#include "os/hangup_signals.h"
#include "os/local_terminal.h"
#include "os/monitor_socket.h"
#include "os/system_log.h"
#include "os/unique_fd.h"

namespace {

// What a descriptor or path is, for telling whether two of them are the same terminal or file.
// Terminals are told apart by their device number (for /dev/tty, the real terminal behind it).
struct Identity {
  bool known = false;
  bool device = false;
  dev_t rdev = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity& o) const {
    if (!known || !o.known || device != o.device) return false;
    return device ? rdev == o.rdev : dev == o.dev && ino == o.ino;
  }
};

Identity FromStat(const struct stat& st) {
  Identity id;
  id.known = true;
  id.device = S_ISCHR(st.st_mode);
  id.rdev = st.st_rdev;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

Identity IdentityOfFd(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  Identity id = FromStat(st);
  unsigned int real = 0;
  if (id.device && ioctl(fd, TIOCGDEV, &real) == 0) id.rdev = static_cast<dev_t>(real);
  return id;
}

// The device a path names; for /dev/tty, the terminal behind it.
Identity IdentityOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  Identity id = FromStat(st);
  if (!id.device || id.rdev != makedev(5, 0)) return id;
  UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  return IdentityOfFd(tty.Get());
}

// The name of the group that owns a device, from /etc/group (the door is linked statically,
// without the system's name services); its number when it has no name there, "" when the path
// cannot be read.
std::string GroupOwning(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  std::string number = std::to_string(st.st_gid);
  std::string groups;
  try {
    groups = ReadFileBytes("/etc/group");
  } catch (const DosError&) {
  }
  // Each line is name:password:number:members.
  for (size_t at = 0; at < groups.size();) {
    size_t end = std::min(groups.find('\n', at), groups.size());
    std::string_view line(groups.data() + at, end - at);
    size_t name = line.find(':');
    size_t password = name == std::string_view::npos ? name : line.find(':', name + 1);
    size_t id = password == std::string_view::npos ? password : line.find(':', password + 1);
    if (id != std::string_view::npos && line.substr(password + 1, id - password - 1) == number)
      return std::string(line.substr(0, name));
    at = end + 1;
  }
  return number;
}

int64_t MicrosOf(const timespec& ts) {
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

timespec SpanOf(int64_t micros) {
  return timespec{static_cast<time_t>(micros / 1'000'000),
                  static_cast<long>(micros % 1'000'000) * 1000};
}

// The system log's socket: the one KELVAR_SYSLOG_SOCKET names (a test's own), else the system's.
std::string SystemLogSocket() {
  const char* named = getenv("KELVAR_SYSLOG_SOCKET");
  return named != nullptr && *named != '\0' ? named : kSystemLogSocket;
}

int WaitFdOf(const Line* line) {
  return line != nullptr ? line->WaitFd() : -1;
}

class LinuxMachine : public Machine {
 public:
  LinuxMachine(bool callerOnStandardIo, std::string doorDirectory)
      : callerOnStandardIo_(callerOnStandardIo),
        systemLog_(SystemLogSocket()),
        doorDirectory_(std::move(doorDirectory)),
        monitor_([this](const std::string& what) { LogToDoor(what); }) {
    PickConsole(callerOnStandardIo);
  }
  ~LinuxMachine() override { DropConsole(); }
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  LocalDateTime Now() override;
  int64_t MonotonicMicros() override;
  void Sleep(int64_t micros, const Line* line) override;
  void WaitForInput(Line* line, int seconds) override;
  void InputWaitsEnded() override;
  void WaitForLine(const Line* line, int64_t micros) override;
  void WaitForRoom(const Line* line, int64_t micros) override;
  bool HasConsole() override {
    return consoleIn_ >= 0 || monitor_.Steering() || monitor_.KeyPending();
  }
  std::string ReadLocalKey() override;
  void RenderLocalScreen(const TextScreen& screen) override;
  void LocalBeep() override;
  void RunShell(const TextScreen& screen) override;
  void DescribeVisit(const VisitSummary& visit) override;
  std::vector<int> OtherDoorsOnNode(int node) override;
  std::unique_ptr<Line> OpenCallerLine(const LineRequest& request,
                                       LineOpenFailure& failure) override;
  void ReportToSysop(const std::string& report, const Line* line) override;
  HandleKind InspectHandle(int handle) override;
  std::string GetEnv(const std::string& name) override;
  void Shutdown(const TextScreen& lastScreen) override;

 private:
  void PickConsole(bool callerOnStandardIo);
  // Starts curses on the console the first time it is needed; false when headless.
  bool Terminal();
  void DropConsole();
  // Leaves the door without a console when the line is on the console's own terminal.
  bool TakeLineFromConsole(Line& line);
  // True when standard error is where the caller is, or will be: the open line, or with "/FD"
  // standard input or output.
  bool StandardErrorReachesCaller(const Line* line) const;
  void FlushStandardErrorReports();
  // The wait for input as one read of the line, where nothing else needs watching; false when the
  // wait must watch more (it has not waited then).
  bool WaitByReading(Line* line, int seconds);
  // Adds the monitor socket's descriptors behind the first `used` entries; returns the count.
  int WithMonitorFds(pollfd* fds, int used) const;
  // Serves the monitors when any of their entries (from `first` on) is ready.
  void ServeMonitors(const pollfd* fds, int first, int count);
  void LogToDoor(const std::string& what);

  int consoleIn_ = -1;
  int consoleOut_ = -1;
  UniqueFd ownedTty_;  // /dev/tty, when the console was opened here
  Identity consoleId_;
  std::unique_ptr<LocalTerminal> terminal_;
  bool shutDown_ = false;
  bool callerOnStandardIo_;
  std::string systemLog_;  // the log socket: KELVAR_SYSLOG_SOCKET, else /dev/log
  // Reports for standard error, written once the console has given the terminal back, so that
  // they are not drawn into (or over) the local screen.
  std::vector<std::string> standardErrorReports_;
  std::string doorDirectory_;
  MonitorServer monitor_;
  bool monitorOffered_ = false;  // the socket was tried once: a failure is logged once
};

// The console is the process's own terminal: standard input when it is a terminal that is not
// the caller's, else the controlling terminal when it is not the caller line.
void LinuxMachine::PickConsole(bool callerOnStandardIo) {
  if (!callerOnStandardIo && isatty(0)) {
    consoleIn_ = 0;
    consoleId_ = IdentityOfFd(0);
    consoleOut_ = isatty(1) && IdentityOfFd(1) == consoleId_ ? 1 : 0;
    return;
  }
  UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty.Valid()) return;
  Identity id = IdentityOfFd(tty.Get());
  if (callerOnStandardIo && (id == IdentityOfFd(0) || id == IdentityOfFd(1))) return;
  consoleIn_ = consoleOut_ = tty.Get();
  ownedTty_ = std::move(tty);
  consoleId_ = id;
}

bool LinuxMachine::Terminal() {
  if (consoleIn_ < 0 || shutDown_) return false;
  if (!terminal_) {
    terminal_ = std::make_unique<LocalTerminal>(consoleIn_, consoleOut_);
    if (!terminal_->Start()) {
      DropConsole();
      return false;
    }
  }
  return true;
}

void LinuxMachine::DropConsole() {
  terminal_.reset();
  ownedTty_.Reset();
  consoleIn_ = consoleOut_ = -1;
  consoleId_ = {};
}

LocalDateTime LinuxMachine::Now() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  return LocalDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int64_t LinuxMachine::MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return MicrosOf(ts);
}

void LinuxMachine::Sleep(int64_t micros, const Line* line) {
  int64_t end = MonotonicMicros() + micros;
  // The caller line is watched for a hang-up only (no events asked for: POLLHUP and POLLERR
  // are always reported); monitors are served meanwhile.
  int lineFd = WaitFdOf(line);
  while (!HangupSignalled()) {
    int64_t left = end - MonotonicMicros();
    if (left <= 0) return;
    timespec span = SpanOf(left);
    pollfd fds[1 + MonitorServer::kPollLimit] = {{lineFd, 0, 0}};
    int count = WithMonitorFds(fds, 1);
    int ready = WaitWithHangups(fds, static_cast<nfds_t>(count), &span);
    if (ready > 0) {
      if (fds[0].revents & (POLLHUP | POLLERR)) return;
      if (fds[0].revents & POLLNVAL) lineFd = -1;  // no usable line to watch
      ServeMonitors(fds, 1, count);
    }
  }
}

void LinuxMachine::WaitForInput(Line* line, int seconds) {
  if (terminal_ && terminal_->KeyPending()) return;
  if (monitor_.KeyPending()) return;
  // A hang-up ends the call through the caller line; without one the wait goes on as usual. One
  // still pending ends the wait itself at once.
  if (HangupSeen() && line != nullptr) return;
  if (WaitByReading(line, seconds)) return;
  pollfd fds[2 + MonitorServer::kPollLimit] = {{WaitFdOf(line), POLLIN, 0},
                                               {terminal_ ? terminal_->InputFd() : -1, POLLIN, 0}};
  int count = WithMonitorFds(fds, 2);
  // Wake when the asked whole second of the clock has begun (a millisecond into it, so that a
  // timer running a little early still finds the new second); the console's clock, and a monitor
  // watching the screen (a descriptor beside the listening socket's), want every second.
  bool watched = count > 2 + (monitor_.IsOpen() ? 1 : 0);
  if (terminal_ || watched || seconds < 1) seconds = 1;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  timespec span{static_cast<time_t>(seconds - 1), 1'001'000'000L - now.tv_nsec};
  if (span.tv_nsec >= 1'000'000'000L) {
    ++span.tv_sec;
    span.tv_nsec -= 1'000'000'000L;
  }
  if (WaitWithHangups(fds, static_cast<nfds_t>(count), &span) <= 0) return;
  if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    // The sysop's terminal has gone away; carry on headless.
    DropConsole();
  }
  ServeMonitors(fds, 2, count);
}

bool LinuxMachine::WaitByReading(Line* line, int seconds) {
  // Only a wait that watches the caller's input alone: no console, no monitor connected (one
  // knocking on the listening socket ends the read).
  if (terminal_ || line == nullptr || !line->WaitsByReading() || monitor_.HasPeers()) return false;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // A millisecond into the asked second, as the other waits wake.
  if (!WakeAt(timespec{now.tv_sec + std::max(seconds, 1), 1'000'000L})) return false;
  line->WaitByReading();
  if (TakeKnock()) monitor_.Service();
  return true;
}

void LinuxMachine::InputWaitsEnded() {
  HoldHangups();
}

int LinuxMachine::WithMonitorFds(pollfd* fds, int used) const {
  return used + monitor_.FillPollFds(fds + used, MonitorServer::kPollLimit);
}

void LinuxMachine::ServeMonitors(const pollfd* fds, int first, int count) {
  for (int i = first; i < count; ++i) {
    if (fds[i].revents != 0) {
      monitor_.Service();
      return;
    }
  }
}

void LinuxMachine::WaitForLine(const Line* line, int64_t micros) {
  if (HangupSignalled() || micros <= 0) return;
  pollfd watched{WaitFdOf(line), POLLIN, 0};
  timespec span = SpanOf(micros);
  WaitWithHangups(&watched, 1, &span);
}

void LinuxMachine::WaitForRoom(const Line* line, int64_t micros) {
  if (HangupSignalled() || micros <= 0) return;
  pollfd fds[1 + MonitorServer::kPollLimit] = {
      {line != nullptr ? line->WriteFd() : -1, POLLOUT, 0}};
  int count = WithMonitorFds(fds, 1);
  timespec span = SpanOf(micros);
  if (WaitWithHangups(fds, static_cast<nfds_t>(count), &span) > 0) ServeMonitors(fds, 1, count);
}

std::string LinuxMachine::ReadLocalKey() {
  return Terminal() ? terminal_->ReadKey() : monitor_.NextKey();
}

void LinuxMachine::RenderLocalScreen(const TextScreen& screen) {
  if (Terminal()) {
    terminal_->Render(screen);
  } else {
    monitor_.Publish(screen);
  }
}

void LinuxMachine::LocalBeep() {
  if (Terminal()) terminal_->Beep();
}

void LinuxMachine::RunShell(const TextScreen& screen) {
  if (Terminal()) terminal_->RunShell(screen);
}

// A door without a console of its own offers its local screen to the sysop's monitors, from the
// first description of the visit on (start-up knows the node by then); the socket follows the
// node when it changes.
void LinuxMachine::DescribeVisit(const VisitSummary& visit) {
  if (consoleIn_ >= 0 || shutDown_) return;
  if (!monitorOffered_) {
    monitorOffered_ = true;
    // A monitor's knock ends a wait that is a read of the caller's line (the handler of its
    // signal is installed with the hang-up signals').
    if (monitor_.Open(MonitorRunDirectory(GetEnv("XDG_RUNTIME_DIR"), doorDirectory_), visit.node) &&
        HangupSignalsInstalled())
      WakeOnConnection(monitor_.ListenFd());
  }
  monitor_.Describe(visit);
}

std::vector<int> LinuxMachine::OtherDoorsOnNode(int node) {
  std::vector<int> pids;
  RunDirectory dir;
  std::string problem;
  if (!dir.OpenExisting(MonitorRunDirectory(GetEnv("XDG_RUNTIME_DIR"), doorDirectory_), problem))
    return pids;
  for (const MonitorSocketEntry& entry : MonitorSocketsIn(dir)) {
    if (entry.node == std::max(node, 0) && entry.pid != getpid() &&
        !MonitorSocketIsStale(dir, entry))
      pids.push_back(entry.pid);
  }
  return pids;
}

// What the monitor has to tell the sysop goes to the door's error log; a log that cannot be
// written loses the line, never the call.
void LinuxMachine::LogToDoor(const std::string& what) {
  TryAppendToErrorLog(DosFileSystem(doorDirectory_, DriveRoots{}), MonitorLogLine(what, Now()));
}

std::unique_ptr<Line> LinuxMachine::OpenCallerLine(const LineRequest& request,
                                                   LineOpenFailure& failure) {
  std::unique_ptr<Line> line;
  // The caller is on a socket: a terminal the door was started from is the BBS's (ENiGMA's
  // io: socket gives the door a pty it reads and throws away), not the sysop's. Dropped before
  // anything is drawn on it.
  bool onSocket = request.connectPort != 0 || request.socketHandle >= 0 ||
                  (request.standardIo && IsStreamSocket(request.terminalHandle));
  if (onSocket && !request.keepConsole) DropConsole();
  if (request.connectPort != 0) {
    line = ConnectLoopbackLine(request.connectPort);
  } else if (request.socketHandle >= 0) {
    line = OpenInheritedSocketLine(request.socketHandle);
  } else if (request.standardIo) {
    int handle = request.terminalHandle;
    line = handle == 0 ? OpenStandardIoLine(0, 1) : OpenStandardIoLine(handle, handle);
  } else {
    std::string path = SerialDevicePathFor(request.comPort,
                                           GetEnv("KELVAR_COM" + std::to_string(request.comPort)));
    // A serial device that is the console's own terminal leaves the door without a console;
    // dropped before the line is opened, so that leaving curses cannot undo the line's settings.
    if (consoleIn_ >= 0 && IdentityOfPath(path) == consoleId_) DropConsole();
    line = OpenSerialDeviceLine(path);
    if (!line) {
      failure.systemError = errno;
      failure.device = path;
      failure.group = GroupOwning(path);
    }
  }
  if (line && !TakeLineFromConsole(*line)) return nullptr;
  return line;
}

HandleKind LinuxMachine::InspectHandle(int handle) {
  return InspectProcessHandle(handle);
}

bool LinuxMachine::TakeLineFromConsole(Line& line) {
  if (consoleIn_ < 0 || !(IdentityOfFd(line.WaitFd()) == consoleId_)) return true;
  bool wasDriven = terminal_ != nullptr;
  DropConsole();
  // Leaving curses restored the terminal's old modes over the line's; put the line's back.
  return !wasDriven || line.Reacquire();
}

bool LinuxMachine::StandardErrorReachesCaller(const Line* line) const {
  Identity standardError = IdentityOfFd(2);
  if (!standardError.known) return true;
  if (line != nullptr && standardError == IdentityOfFd(line->WaitFd())) return true;
  return callerOnStandardIo_ &&
         (standardError == IdentityOfFd(0) || standardError == IdentityOfFd(1));
}

void LinuxMachine::ReportToSysop(const std::string& report, const Line* line) {
  SendToSystemLog(systemLog_, "kelvar", report);
  if (!StandardErrorReachesCaller(line))
    standardErrorReports_.push_back("kelvar: " + report + "\n");
  if (shutDown_ || !terminal_) FlushStandardErrorReports();
}

std::string LinuxMachine::GetEnv(const std::string& name) {
  const char* value = getenv(name.c_str());
  return value != nullptr ? value : "";
}

void LinuxMachine::Shutdown(const TextScreen& lastScreen) {
  if (shutDown_) return;
  shutDown_ = true;
  monitor_.Close();
  if (terminal_) terminal_->StopShowing(lastScreen);
  DropConsole();
  FlushStandardErrorReports();
}

void LinuxMachine::FlushStandardErrorReports() {
  for (const std::string& report : standardErrorReports_) {
    std::string_view left = report;
    while (!left.empty()) {
      ssize_t wrote = write(2, left.data(), left.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      left.remove_prefix(static_cast<size_t>(wrote));
    }
  }
  standardErrorReports_.clear();
}

}  // namespace

std::unique_ptr<Machine> MakeLinuxMachine(bool callerOnStandardIo, std::string doorDirectory) {
  InstallHangupSignals();
  return std::make_unique<LinuxMachine>(callerOnStandardIo, std::move(doorDirectory));
}

HandleKind InspectProcessHandle(int handle) {
  if (handle < 0 || fcntl(handle, F_GETFD) < 0) return HandleKind::kClosed;
  if (IsStreamSocket(handle)) {
    int listening = 0;
    socklen_t length = sizeof listening;
    bool accepts =
        getsockopt(handle, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
    return accepts ? HandleKind::kListeningSocket : HandleKind::kSocket;
  }
  if (isatty(handle)) return HandleKind::kTerminal;
  return HandleKind::kOther;
}
