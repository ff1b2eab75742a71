#include "door/caller_port.h"

namespace {
constexpr size_t kReadBlock = 4096;
}  // namespace

bool CallerPort::Open(const LineRequest& request) {
  Close();
  openFailure_ = {};
  line_ = machine_.OpenCallerLine(request, openFailure_);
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

int CallerPort::PassByte() {
  if (!line_) return 0;
  if (pass_ == PassKnows::kNothing && !line_->CarrierPresent()) return -1;
  if (next_ >= received_.size()) {
    if (pass_ == PassKnows::kDrained) return 0;
    long got = Receive();
    if (got < 0) return -1;
    // A read that came back short took everything the line had.
    pass_ = static_cast<size_t>(got) < kReadBlock ? PassKnows::kDrained : PassKnows::kCarrier;
    if (got == 0) return 0;
  } else if (pass_ == PassKnows::kNothing) {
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
