#include "support/test_machine.h"

#include <algorithm>
#include <csignal>
#include <ctime>

#include "os/hangup_signals.h"

namespace {
int64_t EpochOf(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm));
}

template <typename Queue>
void InsertInOrder(Queue& queue, int64_t at, std::string bytes) {
  auto pos = std::upper_bound(queue.begin(), queue.end(), at,
                              [](int64_t t, const auto& item) { return t < item.at; });
  queue.insert(pos, {at, std::move(bytes)});
}
}  // namespace

TestMachine::TestMachine() {
  SetNow(1994, 12, 21, 10, 0, 0);
}

void TestMachine::SetNow(int year, int month, int day, int hour, int minute, int second) {
  baseEpoch_ = EpochOf(year, month, day, hour, minute, second) - micros_ / 1000000;
}

LocalDateTime TestMachine::Now() {
  std::time_t t = static_cast<std::time_t>(baseEpoch_ + micros_ / 1000000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void TestMachine::CallerSends(const std::string& bytes, double afterSeconds) {
  int64_t at = micros_ + static_cast<int64_t>(afterSeconds * 1e6);
  for (char c : bytes) InsertInOrder(callerBytes_, at, std::string(1, c));
}

void TestMachine::CallerTypes(const std::string& text, double afterSeconds, double gapSeconds) {
  for (size_t i = 0; i < text.size(); ++i)
    CallerSends(std::string(1, text[i]), afterSeconds + gapSeconds * static_cast<double>(i));
}

void TestMachine::DropCarrier(double afterSeconds) {
  dropAt_ = std::min(dropAt_, micros_ + static_cast<int64_t>(afterSeconds * 1e6));
}

void TestMachine::LineFull(double afterSeconds, double forSeconds) {
  fullFrom_ = micros_ + static_cast<int64_t>(afterSeconds * 1e6);
  double until = static_cast<double>(fullFrom_) + forSeconds * 1e6;
  fullUntil_ = until >= static_cast<double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(until);
}

void TestMachine::SignalAt(int signal, double afterSeconds) {
  signal_ = signal;
  signalAt_ = micros_ + static_cast<int64_t>(afterSeconds * 1e6);
}

void TestMachine::LocalKey(const std::string& key, double afterSeconds) {
  InsertInOrder(keys_, micros_ + static_cast<int64_t>(afterSeconds * 1e6), key);
}

void TestMachine::MoveTo(int64_t micros) {
  if (micros > micros_) micros_ = micros;
  if (static_cast<double>(micros_) > limitSeconds * 1e6) throw VirtualTimeLimit{};
  if (micros_ >= signalAt_) {
    signalAt_ = INT64_MAX;
    raise(signal_);
  }
}

int64_t TestMachine::NextEvent(bool withKeys) const {
  int64_t next = INT64_MAX;
  if (!callerBytes_.empty()) next = std::min(next, callerBytes_.front().at);
  if (withKeys && hasConsole && !keys_.empty()) next = std::min(next, keys_.front().at);
  if (dropAt_ > micros_) next = std::min(next, dropAt_);
  next = std::min(next, signalAt_);
  return next;
}

void TestMachine::OfferMonitor(const std::string& runDirectory) {
  monitorDirectory_ = runDirectory;
  monitor = std::make_unique<MonitorServer>(
      [this](const std::string& what) { monitorLog.push_back(what); });
}

bool TestMachine::HasConsole() {
  MonitorServer* offered = Offered();
  return hasConsole || (offered != nullptr && (offered->Steering() || offered->KeyPending()));
}

void TestMachine::RenderLocalScreen(const TextScreen& screen) {
  ++renders;
  if (MonitorServer* offered = Offered()) offered->Publish(screen);
  if (onRender) onRender(screen);
}

void TestMachine::DescribeVisit(const VisitSummary& visit) {
  lastVisit = visit;
  MonitorServer* offered = Offered();
  if (offered == nullptr) return;
  if (!offered->IsOpen() && !monitorDirectory_.empty()) {
    offered->Open(monitorDirectory_, visit.node);
    monitorDirectory_.clear();  // offered once, as the Linux machine does
  }
  offered->Describe(visit);
}

void TestMachine::Shutdown(const TextScreen&) {
  ++shutdowns;
  if (monitor) monitor->Close();
}

void TestMachine::Sleep(int64_t micros, const Line* line) {
  if (MonitorServer* offered = Offered()) offered->Service();
  int64_t until = micros_ + micros;
  if (line != nullptr && dropAt_ > micros_ && dropAt_ < until) until = dropAt_;
  MoveTo(std::min(until, signalAt_));
}

void TestMachine::WaitForInput(Line* line, int seconds) {
  if (MonitorServer* offered = Offered()) {
    offered->Service();
    if (offered->KeyPending()) return;
  }
  if (CallerByteReady() || KeyReady() || (line != nullptr && !CarrierUp())) return;
  ++waits;
  int64_t wake = (micros_ / 1000000 + (wakeEverySecond ? 1 : std::max(seconds, 1))) * 1000000;
  MoveTo(std::min(wake, NextEvent()));
}

void TestMachine::WaitForLine(const Line* line, int64_t micros) {
  if (line != nullptr && (CallerByteReady() || !CarrierUp())) return;
  MoveTo(std::min(micros_ + std::max<int64_t>(micros, 0), NextEvent(false)));
}

void TestMachine::WaitForRoom(const Line* line, int64_t micros) {
  ++roomWaits;
  if (MonitorServer* offered = Offered()) offered->Service();
  if (line != nullptr && (!LineFullNow() || !CarrierUp())) return;
  int64_t until = std::min(micros_ + std::max<int64_t>(micros, 0), fullUntil_);
  if (dropAt_ > micros_) until = std::min(until, dropAt_);
  MoveTo(std::min(until, signalAt_));
}

std::string TestMachine::ReadLocalKey() {
  if (MonitorServer* offered = Offered()) return offered->NextKey();
  if (!hasConsole || !KeyReady()) return "";
  std::string key = keys_.front().bytes;
  keys_.pop_front();
  return key;
}

void TestMachine::RunShell(const TextScreen&) {
  ++shellRuns;
  MoveTo(std::min(micros_ + static_cast<int64_t>(shellSeconds * 1e6), signalAt_));
}

std::unique_ptr<Line> TestMachine::OpenCallerLine(const LineRequest& request,
                                                  LineOpenFailure& failure) {
  lastOpenStandardIo = request.standardIo;
  lastOpenComPort = request.comPort;
  lastRequest = request;
  if (!lineAvailable) {
    failure = lineOpenFailure;
    return nullptr;
  }
  ++lineOpens;
  return std::make_unique<ScriptedLine>(*this);
}

HandleKind TestMachine::InspectHandle(int handle) {
  auto it = handles.find(handle);
  return it == handles.end() ? HandleKind::kClosed : it->second;
}

std::string TestMachine::GetEnv(const std::string& name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}

ScriptedLine::ScriptedLine(TestMachine& machine)
    : machine_(machine), standardIo_(machine.lastOpenStandardIo) {}

ScriptedLine::~ScriptedLine() {
  ++machine_.lineCloses;
}

long ScriptedLine::Read(char* buffer, size_t size) {
  if (!machine_.CarrierUp() || gaveUp_) return -1;
  size_t count = 0;
  while (count < size && machine_.CallerByteReady()) {
    buffer[count++] = machine_.callerBytes_.front().bytes[0];
    machine_.callerBytes_.pop_front();
  }
  return static_cast<long>(count);
}

bool ScriptedLine::Write(std::string_view bytes) {
  for (bool moved = true; machine_.LineFullNow() && !gaveUp_; moved = false) {
    if (!machine_.CarrierUp() || HangupSeen()) return false;
    if (!roomWait_ || !roomWait_(moved)) gaveUp_ = true;
  }
  if (!machine_.CarrierUp() || gaveUp_) return false;
  machine_.sent.append(bytes);
  machine_.lastWrite_ = machine_.micros_;
  machine_.timeline.push_back({machine_.micros_, std::string(bytes)});
  return true;
}

bool ScriptedLine::CarrierPresent() {
  return machine_.CarrierUp() && !gaveUp_;
}

long ScriptedLine::Unsent() {
  bool slow =
      static_cast<double>(machine_.micros_ - machine_.lastWrite_) < machine_.unsentSeconds * 1e6;
  return machine_.LineFullNow() || slow ? 1 : 0;
}

void ScriptedLine::Purge() {
  while (machine_.CallerByteReady()) machine_.callerBytes_.pop_front();
}

void ScriptedLine::Release() {
  ++machine_.lineCloses;
  machine_.timeline.push_back({machine_.micros_, "release"});
}

bool ScriptedLine::Reacquire() {
  ++machine_.lineReopens;
  machine_.timeline.push_back({machine_.micros_, "reacquire"});
  return machine_.lineAvailable;
}
