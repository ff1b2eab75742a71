#include "core/escape_sequences.h"

namespace {

bool IsIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}
// Parameter bytes (digits, ";", "?" and the like) and intermediates: what may stand between the
// introducer and the final byte of a control sequence.
bool IsParameterOrIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x3F;
}
bool IsParameter(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

std::string EscapeStripper::Strip(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c == kEsc) {
      state_ = State::kEscape;
      continue;
    }
    switch (state_) {
      case State::kText:
        text += ch;
        continue;
      case State::kEscape:
        if (c == '[') {
          state_ = State::kControl;
          continue;
        }
        if (IsIntermediate(c)) {
          state_ = State::kIntermediate;
          continue;
        }
        break;
      case State::kIntermediate:
        if (IsIntermediate(c)) continue;
        break;
      case State::kControl:
        if (IsParameterOrIntermediate(c)) continue;
        break;
    }
    // A final byte ends the sequence; any other byte ends it too and is text.
    state_ = State::kText;
    if (c < 0x30 || c > 0x7E) text += ch;
  }
  return text;
}

bool KeySequenceFilter::Continue(State next, int64_t micros) {
  state_ = next;
  lastMicros_ = micros;
  return true;
}

bool KeySequenceFilter::Drops(unsigned char byte, int64_t micros) {
  if (state_ != State::kKey && micros - lastMicros_ > kGapMicros) state_ = State::kKey;
  switch (state_) {
    case State::kKey:
      break;
    case State::kEscape:
      parameters_ = 0;
      if (byte == '[') return Continue(State::kCsi, micros);
      if (byte == 'O') return Continue(State::kSs3, micros);
      break;
    case State::kCsi:
      if (parameters_ == 0 && byte == '[') return Continue(State::kLinuxKey, micros);
      if (IsParameterOrIntermediate(byte) && parameters_ < kMaxParameters) {
        ++parameters_;
        return Continue(State::kCsi, micros);
      }
      if (IsFinal(byte)) return Continue(State::kKey, micros);
      break;
    case State::kSs3:
      // xterm's older keypad form carries the modifier as a parameter: ESC O 5 P.
      if (IsParameter(byte) && parameters_ < kMaxParameters) {
        ++parameters_;
        return Continue(State::kSs3, micros);
      }
      if (IsFinal(byte)) return Continue(State::kKey, micros);
      break;
    case State::kLinuxKey:
      if (IsFinal(byte)) return Continue(State::kKey, micros);
      break;
  }
  state_ = State::kKey;
  if (byte == kEsc) return Continue(State::kEscape, micros);
  return false;
}
