#include "core/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437Test, EveryByteRoundTripsThroughItsGlyph) {
  for (int b = 0; b < 256; ++b) {
    uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)), back)) << b;
    EXPECT_EQ(back, b);
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  std::string back;
  size_t bad = 99;
  EXPECT_TRUE(Utf8ToCp437(Cp437ToUtf8(all), back, bad));
  EXPECT_EQ(back, all);
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {{0x01, U'☺'}, {0x18, U'↑'}, {0x1B, U'←'}, {'A', U'A'},  {0x7F, U'⌂'},
               {0x82, U'é'}, {0xB0, U'░'}, {0xC4, U'─'}, {0xDB, U'█'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
  EXPECT_EQ(Cp437ToUtf8("\x01\xdb"), "☺█");
}

TEST(Cp437Test, AsciiControlsAreThemselves) {
  for (char32_t c : {U'\r', U'\n', U'\t', U'\x1b', U'\x7f'}) {
    uint8_t b = 0;
    EXPECT_TRUE(UnicodeToCp437(c, b));
    EXPECT_EQ(b, c);
  }
}

TEST(Cp437Test, TextThatCannotBeConvertedReportsWhere) {
  struct Case {
    std::string in;
    std::string before;
    size_t offset;
  } cases[] = {
      {"ab€cd", "ab", 2},               // no CP437 form
      {"é\xff", "\x82", 2},             // not UTF-8
      {"x\xc3", "x", 1},                // cut short
      {"\xc0\xaf", "", 0},              // overlong
      {"\xed\xa0\x80", "", 0},          // surrogate
      {"ok\xf4\x90\x80\x80", "ok", 2},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    std::string out;
    size_t bad = 99;
    EXPECT_FALSE(Utf8ToCp437(c.in, out, bad)) << c.in;
    EXPECT_EQ(out, c.before);
    EXPECT_EQ(bad, c.offset);
  }
  uint8_t b = 0;
  EXPECT_FALSE(UnicodeToCp437(U'€', b));
}

TEST(Cp437Test, Utf8CharactersDecodeAndEncodeBack) {
  struct Case {
    std::string in;
    size_t pos;
    size_t length;  // 0: malformed
    char32_t c;
  } cases[] = {
      {"A", 0, 1, U'A'},     {"xé", 1, 2, U'é'},
      {"█", 0, 3, U'█'},     {"\xf0\x9f\x98\x80", 0, 4, U'\U0001F600'},
      {"ab", 2, 0, 0},       {"\x80", 0, 0, 0},
      {"\xe2\x96", 0, 0, 0}, {"\xe2\x96x", 0, 0, 0},
  };
  for (const Case& c : cases) {
    char32_t got = 0;
    EXPECT_EQ(DecodeUtf8(c.in, c.pos, got), c.length) << c.in << " at " << c.pos;
    if (c.length == 0) continue;
    EXPECT_EQ(got, c.c) << c.in;
    std::string back;
    AppendUtf8(back, got);
    EXPECT_EQ(back, c.in.substr(c.pos)) << c.in;
  }
}

}  // namespace
