#include "core/escape_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EscapeStripper, KeepsTheTextOfAScreenFile) {
  struct Case {
    std::vector<std::string> pieces;
    std::string text;
  };
  const Case cases[] = {
      {{"\x1b[0m\x1b[2;8H\x1b[0;1;37;40m\xc9\xcd\xbb"}, "\xc9\xcd\xbb"},
      {{"A\x1b[2J\x1b[Hb\x1b[sc\x1b[u\x1b[?25ld"}, "Abcd"},
      {{"line one\r\n\x1b[1;33mline two\r\n"}, "line one\r\nline two\r\n"},
      {{"x\x1b(By\x1b"
        "7z"},
       "xyz"},
      // A sequence across two pieces of the file.
      {{"ab\x1b[1;3", "3mcd"}, "abcd"},
      {{"ab\x1b", "[Hcd"}, "abcd"},
      {{"ab\x1b[", "", "5Ccd"}, "abcd"},
      // A byte no sequence holds ends it and stays.
      {{"a\x1b[1\r\nb"}, "a\r\nb"},
      {{"a\x1b\xdb"}, "a\xdb"},
      {{"\x1b"}, ""},
      {{"plain text, bells \a and tabs\t"}, "plain text, bells \a and tabs\t"},
  };
  for (const Case& c : cases) {
    EscapeStripper stripper;
    std::string text;
    for (const std::string& piece : c.pieces) text += stripper.Strip(piece);
    EXPECT_EQ(text, c.text) << testing::PrintToString(c.pieces);
  }
}
