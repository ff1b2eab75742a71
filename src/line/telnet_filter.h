// Telnet on a caller line, as a filter that owns the line it wraps. Input: every command and
// subnegotiation is taken out, however the bytes are split across reads; IAC IAC is a data byte
// 255; CR NUL and CR LF are one CR (the Enter key). Output: a data byte 255 goes out doubled.
// At the start the door offers WILL ECHO and WILL SUPPRESS-GO-AHEAD (it echoes what the caller
// types and never sends go-ahead); it accepts BINARY both ways, SUPPRESS-GO-AHEAD from the
// caller's side and the caller's window size (NAWS), and refuses every other option.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line/line.h"

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

class TelnetFilter : public Line {
 public:
  // Sends the door's offers on the line at once.
  explicit TelnetFilter(std::unique_ptr<Line> inner);

  long Read(char* buffer, size_t size) override;
  bool Write(std::string_view bytes) override;
  bool CarrierPresent() override { return inner_->CarrierPresent(); }
  // Commands already on the line are still answered (and a window size kept); only data is lost.
  void Purge() override;
  void Release() override { inner_->Release(); }
  bool Reacquire() override { return inner_->Reacquire(); }
  bool PausesOnReset() const override { return inner_->PausesOnReset(); }
  int WaitFd() const override { return inner_->WaitFd(); }

  // The caller's window as its last NAWS subnegotiation gave it, when one came.
  std::optional<WindowSize> windowSize() const { return windowSize_; }

 private:
  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  // Decodes raw line bytes, appending the data to out; false when a reply could not be sent.
  bool Decode(std::string_view raw, std::string& out);
  void Negotiate(uint8_t command, uint8_t option);
  void EndSubnegotiation();

  std::unique_ptr<Line> inner_;
  State state_ = State::kData;
  uint8_t command_ = 0;
  std::string sub_;  // the subnegotiation being read (option byte first), capped in length
  std::array<bool, 256> ours_{};    // options the door has on
  std::array<bool, 256> theirs_{};  // options the caller's side has on
  std::string replies_;
  std::optional<WindowSize> windowSize_;
};
