// The fake machine the tests and fuzz targets share: a virtual clock that waiting and sleeping move
// forward at once, a scripted caller (bytes at given times, a carrier drop, a signal), scripted
// local keys and a capture of everything sent to the caller. A whole visit runs in microseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/machine.h"
#include "line/line.h"
#include "os/monitor_socket.h"

// Thrown when a visit waits past the test machine's virtual-time limit (a test that forgot to
// script an ending).
struct VirtualTimeLimit {};

class TestMachine;

// The caller line the test machine hands out: the scripted caller's bytes as they come due.
class ScriptedLine : public Line {
 public:
  explicit ScriptedLine(TestMachine& machine);
  ~ScriptedLine() override;
  long Read(char* buffer, size_t size) override;
  bool Write(std::string_view bytes) override;
  bool CarrierPresent() override;
  void Purge() override;
  void Release() override;
  bool Reacquire() override;
  // As on the real machine: a serial device pauses in the idle port reset, standard I/O does not.
  bool PausesOnReset() const override { return !standardIo_; }
  int WaitFd() const override { return -1; }
  void SetRoomWait(RoomWait wait) override { roomWait_ = std::move(wait); }
  int WriteFd() const override { return -1; }
  long Unsent() override;

 private:
  TestMachine& machine_;
  RoomWait roomWait_;
  bool gaveUp_ = false;  // a room wait gave a write up: the line counts as hung up, as on Linux
  bool standardIo_;
};

class TestMachine : public Machine {
 public:
  TestMachine();

  // Clock: the virtual date and time of day; seconds pass only when the door waits or sleeps.
  void SetNow(int year, int month, int day, int hour, int minute, int second);
  int64_t ElapsedMicros() const { return micros_; }
  double ElapsedSeconds() const { return static_cast<double>(micros_) / 1e6; }
  void Advance(double seconds) { micros_ += static_cast<int64_t>(seconds * 1e6); }

  // The caller sends bytes at a time measured from now (in virtual seconds).
  void CallerSends(const std::string& bytes, double afterSeconds = 0);
  // The caller sends each byte of text one at a time, gap seconds apart, starting after.
  void CallerTypes(const std::string& text, double afterSeconds = 0, double gapSeconds = 0.01);
  // The carrier drops at that moment.
  void DropCarrier(double afterSeconds = 0);
  // The line is full from that moment for that long (a caller who stops reading): it takes no
  // byte, and what was sent before stays unsent.
  void LineFull(double afterSeconds, double forSeconds);
  // The process gets the signal at that moment (the test installs the hang-up signals first). A
  // sleep or the sysop's shell ends there, as the Linux machine's do on a hang-up.
  void SignalAt(int signal, double afterSeconds);
  // The sysop presses a key (one character, or "\0" + scan code) at that moment.
  void LocalKey(const std::string& key, double afterSeconds = 0);
  // Extended key helper: zero byte plus scan code.
  static std::string Extended(int scanCode) { return std::string(1, '\0') + char(scanCode); }
  // True once every scripted caller byte and local key has been taken.
  bool ScriptDone() const { return callerBytes_.empty() && keys_.empty(); }

  // The sysop's monitor. Without a console the machine offers the local screen on a real monitor
  // socket in that run directory, served as the Linux machine serves it: at every wait and sleep,
  // the frames at every render. onRender runs after each render (a test's sysop watching it).
  void OfferMonitor(const std::string& runDirectory);
  std::unique_ptr<MonitorServer> monitor;
  std::vector<std::string> monitorLog;  // what the door would write to its error log
  std::function<void(const TextScreen&)> onRender;
  VisitSummary lastVisit;  // the last description of the visit

  // Everything sent to the caller so far.
  std::string sent;
  std::string TakeSent() {
    std::string s;
    s.swap(sent);
    return s;
  }

  // Settings a test may change.
  bool hasConsole = true;
  bool lineAvailable = true;
  LineOpenFailure lineOpenFailure;    // why no line opens, when lineAvailable is false
  double shellSeconds = 0;            // how long the sysop stays in the shell
  double unsentSeconds = 0;           // what a write sent stays unsent this long (a slow line)
  double limitSeconds = 3 * 86400.0;  // virtual-time limit of one test
  std::map<std::string, std::string> env;
  // What each inherited handle is (closed when not listed).
  std::map<int, HandleKind> handles;
  // The other live doors on each node, by process id.
  std::map<int, std::vector<int>> doorsOnNode;

  // What happened. lineCloses counts every time the door let go of a line: the idle port reset's
  // release and the line given back at the end; lineReopens the times it took one again.
  int lineOpens = 0;
  int lineCloses = 0;
  int lineReopens = 0;
  bool lastOpenStandardIo = false;
  int lastOpenComPort = 0;
  LineRequest lastRequest;
  int shellRuns = 0;
  int beeps = 0;
  int renders = 0;
  int shutdowns = 0;
  int waits = 0;      // WaitForInput calls that did not return at once: the door's wake-ups
  int roomWaits = 0;  // WaitForRoom calls: a send waited on a full line
  // The machine of before deadline sleeping: every wait for input ends at the next whole second,
  // whatever moment the door asks for.
  bool wakeEverySecond = false;
  // What the caller's line saw and when (virtual microseconds): the bytes of each write, each
  // release and reacquisition of the idle port reset, each local beep.
  struct Event {
    int64_t micros;
    std::string what;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> timeline;
  std::vector<std::string> sysopReports;  // what ReportToSysop was told, in order

  // Machine.
  LocalDateTime Now() override;
  int64_t MonotonicMicros() override { return micros_; }
  void Sleep(int64_t micros, const Line* line) override;
  void WaitForInput(Line* line, int seconds) override;
  void WaitForLine(const Line* line, int64_t micros) override;
  void WaitForRoom(const Line* line, int64_t micros) override;
  bool HasConsole() override;
  std::string ReadLocalKey() override;
  void RenderLocalScreen(const TextScreen& screen) override;
  void LocalBeep() override {
    ++beeps;
    timeline.push_back({micros_, "beep"});
  }
  void RunShell(const TextScreen& screen) override;
  void DescribeVisit(const VisitSummary& visit) override;
  std::vector<int> OtherDoorsOnNode(int node) override {
    auto it = doorsOnNode.find(node);
    return it == doorsOnNode.end() ? std::vector<int>{} : it->second;
  }
  std::unique_ptr<Line> OpenCallerLine(const LineRequest& request,
                                       LineOpenFailure& failure) override;
  void ReportToSysop(const std::string& report, const Line*) override {
    sysopReports.push_back(report);
  }
  HandleKind InspectHandle(int handle) override;
  std::string GetEnv(const std::string& name) override;
  void Shutdown(const TextScreen&) override;

 private:
  friend class ScriptedLine;
  struct Timed {
    int64_t at;
    std::string bytes;
  };
  bool CarrierUp() const { return micros_ < dropAt_; }
  bool LineFullNow() const { return micros_ >= fullFrom_ && micros_ < fullUntil_; }
  bool CallerByteReady() const {
    return !callerBytes_.empty() && callerBytes_.front().at <= micros_;
  }
  bool KeyReady() const { return hasConsole && !keys_.empty() && keys_.front().at <= micros_; }
  // The monitor socket when the door offers it (no console).
  MonitorServer* Offered() const { return hasConsole ? nullptr : monitor.get(); }
  void MoveTo(int64_t micros);
  // The next scripted moment: a caller byte, a local key (keys too unless only the line is
  // watched), the carrier drop or the signal.
  int64_t NextEvent(bool withKeys = true) const;

  int64_t baseEpoch_ = 0;  // virtual wall clock at micros_ == 0, seconds
  int64_t micros_ = 0;
  int64_t dropAt_ = INT64_MAX;
  int64_t lastWrite_ = 0;
  int64_t fullFrom_ = INT64_MAX;
  int64_t fullUntil_ = INT64_MAX;
  int64_t signalAt_ = INT64_MAX;
  int signal_ = 0;
  std::deque<Timed> callerBytes_;  // one byte each, in time order
  std::deque<Timed> keys_;
  std::string monitorDirectory_;
};
