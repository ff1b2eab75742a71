// A line in memory for the filter tests: each Read hands out the next chunk the test queued (so a
// test decides how the bytes are split across reads), and every Write is kept.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "line/line.h"

struct MemoryLineState {
  std::deque<std::string> chunks;
  std::string written;
  bool hungUp = false;
  int purges = 0;
  int reads = 0;
};

class MemoryLine : public Line {
 public:
  explicit MemoryLine(MemoryLineState& state) : state_(state) {}
  long Read(char* buffer, size_t size) override {
    ++state_.reads;
    if (state_.chunks.empty()) return state_.hungUp ? -1 : 0;
    std::string& chunk = state_.chunks.front();
    size_t count = std::min(size, chunk.size());
    chunk.copy(buffer, count);
    chunk.erase(0, count);
    if (chunk.empty()) state_.chunks.pop_front();
    return static_cast<long>(count);
  }
  bool Write(std::string_view bytes) override {
    if (state_.hungUp) return false;
    state_.written.append(bytes);
    return true;
  }
  bool CarrierPresent() override { return !state_.hungUp; }
  void Purge() override {
    ++state_.purges;
    state_.chunks.clear();
  }
  void Release() override {}
  bool Reacquire() override { return true; }
  int WaitFd() const override { return -1; }
  void SetRoomWait(RoomWait) override {}
  int WriteFd() const override { return -1; }
  long Unsent() override { return 0; }

 private:
  MemoryLineState& state_;
};

// Everything a line hands out until it has nothing more.
inline std::string ReadAll(Line& line) {
  std::string got;
  char buffer[256];
  for (long n = line.Read(buffer, sizeof buffer); n > 0; n = line.Read(buffer, sizeof buffer))
    got.append(buffer, static_cast<size_t>(n));
  return got;
}
