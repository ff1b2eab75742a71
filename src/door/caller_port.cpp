#include "door/caller_port.h"

#include <algorithm>

namespace {
constexpr size_t kReadBlock = 4096;
// A line that takes no byte for this long has lost its caller (a dead connection, a terminal
// that stopped reading).
constexpr int64_t kStallLimitMicros = 60'000'000;
// A pseudo-terminal can make room without waking its writer: a wait for room tries again after
// this long.
constexpr int64_t kRoomRetryMicros = 200'000;
// How often the drain asks the line what it still holds, and how long it waits for a line that
// sends nothing more of it (a connection whose caller has gone without a word).
constexpr int64_t kDrainStepMicros = 20'000;
constexpr int64_t kDrainStallMicros = 10'000'000;
}  // namespace

bool CallerPort::Open(const LineRequest& request) {
  Close();
  openFailure_ = {};
  line_ = machine_.OpenCallerLine(request, openFailure_);
  if (line_) line_->SetRoomWait([this](bool moved) { return WaitForRoom(moved); });
  return line_ != nullptr;
}

void CallerPort::Close() {
  line_.reset();
  received_.clear();
  next_ = 0;
  pass_ = PassKnows::kNothing;
}

void CallerPort::Wrap(const std::function<std::unique_ptr<Line>(std::unique_ptr<Line>)>& make) {
  if (line_) line_ = make(std::move(line_));
}

void CallerPort::Release() {
  if (line_) line_->Release();
}

bool CallerPort::Reacquire() {
  return line_ && line_->Reacquire();
}

void CallerPort::RaiseCarrierLoss() {
  if (!armed_ || !handler_ || handlerRunning_) return;
  // The handler never returns (it ends the visit), so the guard stays set.
  handlerRunning_ = true;
  handler_();
}

void CallerPort::SendString(std::string_view bytes) {
  if (!line_ || bytes.empty()) return;
  if (!line_->Write(bytes)) RaiseCarrierLoss();
}

int64_t CallerPort::GiveUpAt() const {
  int64_t end = lastMoved_ + kStallLimitMicros;
  return sendDeadline_ >= 0 ? std::min(end, sendDeadline_) : end;
}

bool CallerPort::WaitForRoom(bool moved) {
  int64_t now = machine_.MonotonicMicros();
  if (moved) lastMoved_ = now;
  int64_t end = GiveUpAt();
  if (now >= end) return false;
  machine_.WaitForRoom(line_.get(), std::min(end - now, kRoomRetryMicros));
  // Only in the visit's ordinary course: once the visit is ending (the notification disarmed)
  // its last sends just wait.
  if (fullLinePass_ && armed_ && !inFullLinePass_) {
    // The pass may end the visit (an exception); its own sends wait without it.
    struct Running {
      bool& flag;
      explicit Running(bool& f) : flag(f) { flag = true; }
      ~Running() { flag = false; }
    } running(inFullLinePass_);
    fullLinePass_();
  }
  return true;
}

bool CallerPort::Drain() {
  if (!line_) return false;
  int64_t moved = machine_.MonotonicMicros();
  for (long unsent = line_->Unsent(); unsent > 0;) {
    int64_t now = machine_.MonotonicMicros();
    int64_t end = moved + kDrainStallMicros;
    if (sendDeadline_ >= 0) end = std::min(end, sendDeadline_);
    if (now >= end || !line_->CarrierPresent()) return false;
    machine_.Sleep(std::min(end - now, kDrainStepMicros), line_.get());
    long left = line_->Unsent();
    if (left < unsent) moved = machine_.MonotonicMicros();
    unsent = left;
  }
  return line_->CarrierPresent();
}

long CallerPort::Receive() {
  received_.erase(0, next_);
  next_ = 0;
  // Read into a block on the stack, whose pages the visit holds anyway: the buffer keeps only
  // the bytes that came.
  char block[kReadBlock];
  long got = line_->Read(block, kReadBlock);
  if (got > 0) received_.append(block, static_cast<size_t>(got));
  return got;
}

bool CallerPort::Buffered() {
  if (next_ < received_.size()) return true;
  Receive();
  return !received_.empty();
}

int CallerPort::ReadByte() {
  if (!line_ || !Buffered()) return 0;
  return static_cast<unsigned char>(received_[next_++]);
}

int CallerPort::TakeBuffered() {
  if (next_ >= received_.size()) return -1;
  return static_cast<unsigned char>(received_[next_++]);
}

int CallerPort::PassByte() {
  if (!line_) return 0;
  // In a full pass a lost carrier wins over bytes still in the buffer.
  if (pass_ == PassKnows::kNothing && !line_->CarrierPresent()) return -1;
  if (next_ >= received_.size()) {
    if (pass_ == PassKnows::kDrained) return 0;
    long got = Receive();
    if (got < 0) return -1;
    // A read that came back short took everything the line had.
    pass_ = static_cast<size_t>(got) < kReadBlock ? PassKnows::kDrained : PassKnows::kCarrier;
    if (got == 0) return 0;
  } else if (pass_ == PassKnows::kNothing) {
    // Bytes served from the buffer say nothing of what the line holds, so the state becomes
    // kCarrier, not kDrained.
    pass_ = PassKnows::kCarrier;
  }
  return static_cast<unsigned char>(received_[next_++]);
}

int CallerPort::DataAvailable() {
  if (!line_) return 0;
  if (!line_->CarrierPresent()) {
    RaiseCarrierLoss();
    return 0;
  }
  return Buffered() ? 1 : 0;
}

int CallerPort::NoCarrier() {
  return line_ && !line_->CarrierPresent() ? 1 : 0;
}

void CallerPort::PurgeInput() {
  received_.clear();
  next_ = 0;
  pass_ = PassKnows::kNothing;
  if (line_) line_->Purge();
}

// Keeps unread bytes below two blocks: at most 4095 before a read that adds up to 4096.
bool CallerPort::HasRoomToReceive() const {
  return received_.size() - next_ < kReadBlock;
}

std::optional<CursorPosition> CallerPort::CursorReportReceived() {
  if (!line_) return std::nullopt;
  if (HasRoomToReceive()) Receive();
  return FindCursorReport(std::string_view(received_).substr(next_));
}

void CallerPort::CheckCarrierNotice() {
  if (armed_ && line_ && !line_->CarrierPresent()) RaiseCarrierLoss();
}
