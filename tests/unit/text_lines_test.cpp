#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextLinesTest, TheTextEndsAtTheFirstCtrlZ) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ANSI art\r\n\x1aSAUCE00 title\n", "ANSI art\r\n"},
      {"no end mark\r\n", "no end mark\r\n"},
      {"\x1a\x1a", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextPart(c.bytes), c.text) << c.bytes;
}

TEST(TextLinesTest, LinesEndAtCrLfOrALoneLf) {
  const struct {
    std::string bytes;
    size_t maxLines;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\nthree", SIZE_MAX, {"one", "two", "three"}},
      {"one\r\n\r\n", SIZE_MAX, {"one", ""}},
      {"a\rb\r\nlast\r", SIZE_MAX, {"a\rb", "last"}},  // only a CR before the LF (or the end) goes
      {"one\r\ntwo\x1a\nghost\r\n", SIZE_MAX, {"one", "two"}},
      {"one\ntwo\nthree\n", 2, {"one", "two"}},
      {"one\n", 0, {}},
      {"\n", SIZE_MAX, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.bytes, c.maxLines), c.lines) << c.bytes;
}

}  // namespace
