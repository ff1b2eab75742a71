/*
 * Puts a CharsetFilter in front of a MemoryLine and checks both directions: CP437 written by the
 * door leaves as UTF-8, and UTF-8 typed by the caller is read as CP437. The test keeps the
 * MemoryLineState, queues incoming bytes in its chunks and finds outgoing bytes in its written
 * string.
 */
#include "line/charset_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/memory_line.h"

using namespace std::string_literals;

namespace {

// A byte below 32 is not always a glyph: 0x01 becomes the three bytes of a smiley, while BEL,
// backspace, tab, LF, FF, CR, ESC and NUL pass through.
TEST(CharsetFilter, GlyphsGoOutAsUtf8AndTerminalBytesUnchanged) {
  const struct {
    const char* what;
    std::string out;   // CP437 the door sends
    std::string sent;  // UTF-8 on the line
  } cases[] = {
      {"ASCII", "Hello, 1 2 3", "Hello, 1 2 3"},
      {"box drawing", "\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
      {"blocks", "\xdb\xdc\xdf\xb0", "\xe2\x96\x88\xe2\x96\x84\xe2\x96\x80\xe2\x96\x91"},
      {"an escape sequence", "\x1b[1;37;40m\x1b[10;5H\x1b[6n", "\x1b[1;37;40m\x1b[10;5H\x1b[6n"},
      {"the bytes a terminal acts on", "\r\n\b\t\a\f\x1b"s + '\0', "\r\n\b\t\a\f\x1b"s + '\0'},
      {"the other control bytes are glyphs", "\x01\x03\x7f",
       "\xe2\x98\xba\xe2\x99\xa5\xe2\x8c\x82"},
      {"accents", "\x82\xe1", "\xc3\xa9\xc3\x9f"},
  };
  for (const auto& c : cases) {
    // Declared before the filter so that it outlives the line using it.
    MemoryLineState state;
    CharsetFilter filter(std::make_unique<MemoryLine>(state));
    EXPECT_TRUE(filter.Write(c.out)) << c.what;
    EXPECT_EQ(state.written, c.sent) << c.what;
  }
}

TEST(CharsetFilter, TypedUtf8ComesBackAsCp437InEverySplit) {
  const struct {
    const char* what;
    std::string typed;  // UTF-8 from the caller
    std::string read;   // CP437 the door reads
  } cases[] = {
      {"ASCII and Enter", "yes\r", "yes\r"},
      {"an accent", "\xc3\xa9t\xc3\xa9", "\x82t\x82"},
      {"a box-drawing character", "\xe2\x94\x80", "\xc4"},
      {"no CP437 form: dropped",
       "a\xe2\x82\xac"
       "b\xf0\x9f\x98\x80"
       "c",
       "abc"},
      {"a glyph of a control byte is no key",
       "\xe2\x98\xba"
       "a",
       "a"},
      {"bytes that are no UTF-8 are dropped",
       "a\x80\xff"
       "b\xc3"
       "c",
       "abc"},
      {"an escape sequence", "\x1b[12;40R", "\x1b[12;40R"},
  };
  for (const auto& c : cases) {
    // Cuts the input at each position, both ends included. For the box-drawing character cut after
    // one byte, the first read gives nothing, and the filter must hold 0xE2 until the other two
    // bytes complete 0xC4.
    for (size_t split = 0; split <= c.typed.size(); ++split) {
      MemoryLineState state;
      CharsetFilter filter(std::make_unique<MemoryLine>(state));
      state.chunks.push_back(c.typed.substr(0, split));
      std::string read = ReadAll(filter);
      state.chunks.push_back(c.typed.substr(split));
      read += ReadAll(filter);
      EXPECT_EQ(read, c.read) << c.what << " split at " << split;
    }
  }
}

TEST(CharsetFilter, OneReadGoesPastReadsOfNoWholeCharacter) {
  MemoryLineState state;
  CharsetFilter filter(std::make_unique<MemoryLine>(state));
  state.chunks = {"\xe2", "\x82", "\xac", "\xc3", "\xa9"};  // a euro sign, then an e acute
  char buffer[8];
  // The euro sign uses up three chunks and yields nothing, so this one call has to read on through
  // all five before it can return a byte.
  ASSERT_EQ(filter.Read(buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer[0], '\x82');
}

TEST(CharsetFilter, APurgeForgetsAHalfCharacter) {
  MemoryLineState state;
  CharsetFilter filter(std::make_unique<MemoryLine>(state));
  state.chunks.push_back("\xc3");
  EXPECT_EQ(ReadAll(filter), "");
  filter.Purge();
  // Without the 0xC3 before it, 0xA9 begins no character and is dropped; had the purge kept that
  // byte, the pair would read as 0x82. The literal is in two parts because a hex escape would take
  // the a as another digit.
  state.chunks.push_back(
      "\xa9"
      "a");
  EXPECT_EQ(ReadAll(filter), "a");
}

}  // namespace
