// The text of a question pack on its way into the question file: HTML entities as Open Trivia
// writes them, and a value's conversion to the CP437 bytes the question screen shows.
#pragma once

#include <string>
#include <string_view>

// Replaces HTML character references (&amp; &eacute; &#039; &#x2019; ...) by the UTF-8 of their
// characters. An ampersand that starts no reference stays as it is. False for a named reference
// it does not know or a number that is no character; `unknown` then holds that reference.
bool DecodeHtmlEntities(std::string_view in, std::string& out, std::string& unknown);

// A value as the question screen can show it, or why it cannot.
struct ShownText {
  enum Fault { kNone, kNotCp437, kUnreadable };
  Fault fault = kNone;
  std::string bytes;   // CP437, blanks collapsed and trimmed
  std::string reason;  // when fault is set
};

// UTF-8 to CP437: typographic punctuation (curly quotes, dashes, ellipsis, primes) becomes its
// ASCII form; every run of blanks (non-breaking and line ends included) one blank; soft hyphens
// and zero-width characters go. A character CP437 lacks, or one whose CP437 byte is a control
// byte on the caller's line (arrows, the bullet), is a kNotCp437 fault naming it; malformed UTF-8
// and control characters are kUnreadable.
ShownText ToShownText(std::string_view utf8);

// A label (a category, a difficulty) on one line: runs of blanks, line ends and other control
// characters become one blank, and the ends are trimmed.
std::string OneLine(std::string_view text);

// The form duplicates are found by: lower case, blanks removed.
std::string DuplicateKey(std::string_view cp437);
