// A filter on a caller line: a line that owns the line it wraps and passes everything on to it
// except what the filter itself changes (its Read and Write, and whatever else it overrides).
#pragma once

#include <memory>
#include <utility>

#include "line/line.h"

class LineFilter : public Line {
 public:
  bool CarrierPresent() override { return inner_->CarrierPresent(); }
  void Purge() override { inner_->Purge(); }
  void Release() override { inner_->Release(); }
  bool Reacquire() override { return inner_->Reacquire(); }
  bool PausesOnReset() const override { return inner_->PausesOnReset(); }
  int WaitFd() const override { return inner_->WaitFd(); }
  bool WaitsByReading() const override { return inner_->WaitsByReading(); }
  void WaitByReading() override { inner_->WaitByReading(); }
  void SetRoomWait(RoomWait wait) override { inner_->SetRoomWait(std::move(wait)); }
  int WriteFd() const override { return inner_->WriteFd(); }
  long Unsent() override { return inner_->Unsent(); }

 protected:
  explicit LineFilter(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}

  std::unique_ptr<Line> inner_;
};
