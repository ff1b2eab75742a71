// A caller on a UTF-8 terminal, as a filter that owns the line it wraps: the session above it
// always sends and reads CP437 bytes. Out, every glyph byte becomes the UTF-8 form of its
// character (the table the local console draws with), while the bytes a terminal acts on (NUL,
// BEL, BS, TAB, LF, FF, CR, ESC) and so every escape sequence go out unchanged. In, each UTF-8
// character the caller types comes back as its CP437 byte, however its bytes are split across
// reads; one that CP437 has no glyph for, and bytes that are no UTF-8, are dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "line/line.h"

class CharsetFilter : public Line {
 public:
  explicit CharsetFilter(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}

  long Read(char* buffer, size_t size) override;
  bool Write(std::string_view bytes) override;
  bool CarrierPresent() override { return inner_->CarrierPresent(); }
  void Purge() override;
  void Release() override { inner_->Release(); }
  bool Reacquire() override { return inner_->Reacquire(); }
  bool PausesOnReset() const override { return inner_->PausesOnReset(); }
  int WaitFd() const override { return inner_->WaitFd(); }

 private:
  // Turns got raw bytes in buffer into CP437 bytes in place; returns their count.
  size_t Decode(char* buffer, size_t got);

  std::unique_ptr<Line> inner_;
  std::string partial_;  // the first bytes of a character cut off by the end of a read
};
