#include "line/charset_filter.h"

#include <cstdint>

#include "core/cp437.h"

namespace {

bool TerminalControl(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27;
}

// The length of the UTF-8 character a lead byte starts; 0 for a byte that starts none.
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool AllContinuations(std::string_view bytes) {
  for (char c : bytes)
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) return false;
  return true;
}

}  // namespace

// Bytes that give no character (half of one, or one without a CP437 form) are followed by
// another read, so that 0 still means that nothing waits.
long CharsetFilter::Read(char* buffer, size_t size) {
  long out = 0;
  while (out == 0) {
    long got = inner_->Read(buffer, size);
    if (got <= 0) return got;
    out = static_cast<long>(Decode(buffer, static_cast<size_t>(got)));
  }
  return out;
}

size_t CharsetFilter::Decode(char* buffer, size_t got) {
  std::string in = partial_ + std::string(buffer, got);
  partial_.clear();
  size_t out = 0;
  size_t pos = 0;
  while (pos < in.size()) {
    size_t length = SequenceLength(static_cast<uint8_t>(in[pos]));
    if (length == 0) {
      ++pos;
      continue;
    }
    if (pos + length > in.size() && AllContinuations(std::string_view(in).substr(pos + 1))) {
      // A character cut short by the end of what came: kept for the next read.
      partial_ = in.substr(pos);
      break;
    }
    char32_t c;
    size_t used = DecodeUtf8(in, pos, c);
    if (used == 0) {
      ++pos;
      continue;
    }
    pos += used;
    uint8_t byte;
    // Only glyphs above ASCII come back as bytes: a typed smiley is no control key.
    if (c < 0x80) {
      buffer[out++] = static_cast<char>(c);
    } else if (UnicodeToCp437(c, byte) && byte >= 0x80) {
      buffer[out++] = static_cast<char>(byte);
    }
  }
  // Each character gives at most one byte, so what comes out fits where the bytes came in.
  return out;
}

bool CharsetFilter::Write(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x80 && (b >= 0x20 || TerminalControl(b)) && b != 0x7F)
      out += c;
    else
      AppendUtf8(out, Cp437ToUnicode(b));
  }
  return inner_->Write(out);
}

void CharsetFilter::Purge() {
  partial_.clear();
  inner_->Purge();
}
