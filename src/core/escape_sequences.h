// Escape sequences in the door's byte streams: taken out of a screen file for a caller whose
// terminal shows no ANSI, and recognised among a caller's keys, where a cursor, keypad or function
// key arrives as ESC "[" or ESC "O", parameter bytes and a final byte (ESC [A, ESC OA, ESC [21~).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ESC, the byte that starts every escape sequence.
constexpr char kEsc = 27;

// Takes the escape sequences out of a byte stream handed over in pieces (a sequence may run
// across two pieces) and keeps the text between them.
class EscapeStripper {
 public:
  std::string Strip(std::string_view bytes);

 private:
  enum class State {
    kText,
    kEscape,        // after ESC
    kIntermediate,  // ESC and bytes 32-47 (a character set choice such as ESC ( B)
    kControl,       // ESC [ and its parameters
  };
  State state_ = State::kText;
};

// Recognises the escape sequences of a caller's keys one byte at a time, so that the input
// engine drops each one whole. ESC itself is always dropped, as every control byte is; the byte
// after it opens a sequence only when it follows within kGapMicros, so that a lone ESC leaves the
// next key the caller types as it is. A sequence whose next byte comes later than that, or is
// no byte a sequence can hold (Enter, a backspace), ends there and the byte counts as a key.
class KeySequenceFilter {
 public:
  static constexpr int64_t kGapMicros = 500'000;
  // The most parameter and intermediate bytes a key sequence holds; beyond them the bytes are
  // keys again.
  static constexpr int kMaxParameters = 16;

  // True when byte, received at micros (a monotonic clock), belongs to an escape sequence.
  bool Drops(unsigned char byte, int64_t micros);

 private:
  enum class State {
    kKey,
    kEscape,    // after ESC
    kCsi,       // ESC [ and its parameters
    kSs3,       // ESC O and its parameters
    kLinuxKey,  // ESC [ [: the Linux console's F1 to F5 take one more byte
  };
  bool Continue(State next, int64_t micros);
  State state_ = State::kKey;
  int64_t lastMicros_ = 0;
  int parameters_ = 0;
};
