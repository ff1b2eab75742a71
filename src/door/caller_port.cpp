#include "door/caller_port.h"

namespace {
constexpr size_t kReadBlock = 4096;
}  // namespace

bool CallerPort::Open(const LineRequest& request) {
  Close();
  line_ = machine_.OpenCallerLine(request);
  return line_ != nullptr;
}

void CallerPort::Close() {
  line_.reset();
  received_.clear();
  next_ = 0;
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

bool CallerPort::Buffered() {
  if (next_ < received_.size()) return true;
  received_.resize(kReadBlock);
  long got = line_->Read(received_.data(), received_.size());
  received_.resize(got > 0 ? static_cast<size_t>(got) : 0);
  next_ = 0;
  return !received_.empty();
}

int CallerPort::ReadByte() {
  if (!line_ || !Buffered()) return 0;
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
  if (line_) line_->Purge();
}

void CallerPort::CheckCarrierNotice() {
  if (armed_ && line_ && !line_->CarrierPresent()) RaiseCarrierLoss();
}
