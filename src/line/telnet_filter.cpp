#include "line/telnet_filter.h"

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kNaws = 31;

// A subnegotiation longer than this is of no option the door reads; the rest is dropped.
constexpr size_t kMaxSubnegotiation = 64;
constexpr size_t kReadBlock = 4096;
// Reads of commands alone in one read pass: a caller who sends nothing but commands (an endless
// subnegotiation) gets the pass back to the door's watchdogs after this many.
constexpr int kCommandOnlyReads = 4;
// Blocks read by one purge (64 KiB): a flood is not read to its end.
constexpr int kPurgeReads = 16;

bool WeDo(uint8_t option) {
  return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}

bool TheyMay(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kNaws;
}

std::string Command(uint8_t verb, uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

}  // namespace

TelnetFilter::TelnetFilter(std::unique_ptr<Line> inner) : LineFilter(std::move(inner)) {
  ours_[kEcho] = true;
  ours_[kSuppressGoAhead] = true;
  inner_->Write(Command(kWill, kEcho) + Command(kWill, kSuppressGoAhead));
}

// Each request is answered only when it changes an option's state, so two sides that both
// follow this rule never loop.
void TelnetFilter::Negotiate(uint8_t command, uint8_t option) {
  switch (command) {
    case kDo:
      if (ours_[option]) return;
      if (WeDo(option)) {
        ours_[option] = true;
        replies_ += Command(kWill, option);
      } else {
        replies_ += Command(kWont, option);
      }
      return;
    case kDont:
      if (!ours_[option]) return;
      ours_[option] = false;
      replies_ += Command(kWont, option);
      return;
    case kWill:
      if (theirs_[option]) return;
      if (TheyMay(option)) {
        theirs_[option] = true;
        replies_ += Command(kDo, option);
      } else {
        replies_ += Command(kDont, option);
      }
      return;
    case kWont:
      if (!theirs_[option]) return;
      theirs_[option] = false;
      replies_ += Command(kDont, option);
      return;
    default:
      return;
  }
}

void TelnetFilter::EndSubnegotiation() {
  if (sub_.size() == 5 && static_cast<uint8_t>(sub_[0]) == kNaws) {
    auto at = [this](size_t i) { return static_cast<uint8_t>(sub_[i]); };
    windowSize_ = WindowSize{at(1) * 256 + at(2), at(3) * 256 + at(4)};
  }
  sub_.clear();
}

bool TelnetFilter::Decode(std::string_view raw, std::string& out) {
  for (char c : raw) {
    auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        // CR NUL and CR LF are the Enter key the CR already gave.
        if (b == 0 || b == '\n') break;
        [[fallthrough]];
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          out += c;
          if (b == '\r') state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (b == kIac) {
          out += c;
          state_ = State::kData;
        } else if (b >= kWill && b <= kDont) {
          command_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // a command without an option (NOP, GA, AYT ...): dropped
        }
        break;
      case State::kOption:
        Negotiate(command_, b);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else if (sub_.size() < kMaxSubnegotiation) {
          sub_ += c;
        }
        break;
      case State::kSubIac:
        if (b == kSe) {
          EndSubnegotiation();
          state_ = State::kData;
        } else {
          // IAC IAC inside is a data byte 255 of the subnegotiation.
          if (b == kIac && sub_.size() < kMaxSubnegotiation) sub_ += c;
          state_ = State::kSub;
        }
        break;
    }
  }
  if (replies_.empty()) return true;
  std::string replies;
  replies.swap(replies_);
  return inner_->Write(replies);
}

// Bytes that were all commands give no data: the line is read again, a few times, so that 0
// nearly always means that nothing waits; a flood of commands gives 0 with more still waiting.
long TelnetFilter::Read(char* buffer, size_t size) {
  std::string data;
  for (int reads = 0; data.empty(); ++reads) {
    if (reads == kCommandOnlyReads) return 0;
    long got = inner_->Read(buffer, size);
    if (got <= 0) return got;
    if (!Decode(std::string_view(buffer, static_cast<size_t>(got)), data)) return -1;
  }
  // Decoding never makes more bytes than it was given.
  data.copy(buffer, data.size());
  return static_cast<long>(data.size());
}

bool TelnetFilter::Write(std::string_view bytes) {
  if (bytes.find(static_cast<char>(kIac)) == std::string_view::npos) return inner_->Write(bytes);
  std::string escaped;
  escaped.reserve(bytes.size() + 8);
  for (char c : bytes) {
    escaped += c;
    if (static_cast<uint8_t>(c) == kIac) escaped += c;
  }
  return inner_->Write(escaped);
}

void TelnetFilter::Purge() {
  char block[kReadBlock];
  std::string discarded;
  int reads = 0;
  for (long got = inner_->Read(block, sizeof block); got > 0 && ++reads < kPurgeReads;
       got = inner_->Read(block, sizeof block)) {
    discarded.clear();
    if (!Decode(std::string_view(block, static_cast<size_t>(got)), discarded)) return;
  }
}
