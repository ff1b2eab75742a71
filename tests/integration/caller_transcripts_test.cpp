// Transcripts of whole exchanges with a connected caller: the keys in, every byte the door sends
// out, and the local screen's cells and cursor after PrintAt and GetInput, over a plain line and
// over the telnet filter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "door/door.h"
#include "line/telnet_filter.h"
#include "support/input_visit.h"
#include "support/transcript.h"

namespace {

const std::string R = "\x1b[0m";
const std::string kGreen = "\x1b[1;32;40m";  // the echo: light green on black, attribute 0x0A
const std::string kCyan = "\x1b[1;36;40m";   // the prompt: light cyan on black, attribute 0x0B
const std::string kWhite = "\x1b[1;37;40m";  // PrintAt's own colour: white on black, 0x0F
const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SUPPRESS-GO-AHEAD

class CallerTranscripts : public InputVisitTest {
 protected:
  void Expect(const Transcript& t, const std::function<void()>& exchange) {
    ExpectTranscript(machine, door.terminal.screen, t, [&] {
      Visit(exchange);
      EXPECT_TRUE(returned);
    });
  }
  // The caller's line behind the telnet filter, as start-up stacks it for a telnet BBS.
  void OverTelnet() {
    door.terminal.port.Wrap(
        [](std::unique_ptr<Line> line) { return std::make_unique<TelnetFilter>(std::move(line)); });
  }
};

TEST_F(CallerTranscripts, PrintAt) {
  Expect(
      {"a coloured text at its place",
       "",
       "\x1b[19;51f\x1b[1;33;44mWRONG" + R,
       {{19, 51, "WRONG", 0x1E}},
       19,
       56},
      [&] { door.terminal.PrintAt("WRONG", {.fg = kYellow, .bg = kBlue, .row = 19, .col = 51}); });
  Expect({"a blinking span inside the text",
          "",
          "\x1b[23;1f\x1b[1;31;40m Press (" + R + kWhite + "\x1b[5;37;40mENTER" + R +
              "\x1b[1;31;40m) to Continue" + R,
          {{23, 1, " Press (", 0x0C}, {23, 9, "ENTER", 0x8F}, {23, 14, ") to Continue", 0x0C}},
          23,
          27},
         [&] {
           door.terminal.PrintAt(" Press (%}ENTER}) to Continue",
                                 {.fg = kLightRed, .row = 23, .col = 1, .inlineCodes = true});
         });
  Expect({"a line end after the text",
          "",
          "\x1b[4;1f" + kWhite + "Hi" + R + "\r\n",
          {{4, 1, "Hi", 0x0F}},
          5,
          1},
         [&] { door.terminal.PrintAt("Hi", {.row = 4, .col = 1, .newLine = true}); });
}

TEST_F(CallerTranscripts, GetInput) {
  Expect({"each key echoed in the entry's colour, Enter a line end",
          "ab\r",
          "\x1b[1;1f" + kCyan + R + "\x1b[1;1f" + kGreen + "a" + R + "\x1b[1;2f" + kGreen + "b" +
              R + "\r\n",
          {{1, 1, "ab", 0x0A}},
          2,
          1},
         [&] { LineEntry(); });
  Expect({"a backspace erases on both screens",
          "ab\bc\r",
          "\x1b[2;1f" + kCyan + R + "\x1b[2;1f" + kGreen + "a" + R + "\x1b[2;2f" + kGreen + "b" +
              R + "\b \b\x1b[2;2f" + kGreen + "c" + R + "\r\n",
          {{2, 1, "ac", 0x0A}, {2, 3, " ", 0x07}},
          3,
          1},
         [&] { LineEntry(); });
  Expect({"a key past the limit only beeps",
          "abcd\r",
          "\x1b[3;1f" + kCyan + R + "\x1b[3;1f" + kGreen + "a" + R + "\x1b[3;2f" + kGreen + "b" +
              R + "\x1b[3;3f" + kGreen + "c" + R + "\x1b[3;4f" + kWhite + R + "\a\r\n",
          {{3, 1, "abc", 0x0A}},
          4,
          1},
         [&] {
           door.GetInput({.length = EntryLength::UpTo(3),
                          .echoFg = kLightGreen,
                          .promptFg = kLightCyan,
                          .echo = true});
         });
  Expect({"the prompt in its colour at its place, the entry after it",
          "42\r",
          "\x1b[6;5f" + kCyan + "Your choice: " + R + "\x1b[6;18f" + kGreen + "4" + R +
              "\x1b[6;19f" + kGreen + "2" + R + "\r\n",
          {{6, 5, "Your choice: ", 0x0B}, {6, 18, "42", 0x0A}},
          7,
          1},
         [&] {
           door.GetInput({.echoFg = kLightGreen,
                          .prompt = "Your choice: ",
                          .promptFg = kLightCyan,
                          .promptRow = 6,
                          .promptCol = 5,
                          .echo = true});
         });
}

// The telnet filter under GetInput and PrintAt: the door's offers go out as the filter is stacked,
// an option asked for is refused, a command without an option is dropped, CR LF is one Enter, and
// a byte 255 goes out doubled.
TEST_F(CallerTranscripts, OverTheTelnetFilter) {
  Expect({"an entry among telnet commands",
          "\xff\xfd\x18o\xff\xf1k\r\n",
          kOffers + "\x1b[1;1f" + kCyan + R + "\xff\xfc\x18\x1b[1;1f" + kGreen + "o" + R +
              "\x1b[1;2f" + kGreen + "k" + R + "\r\n",
          {{1, 1, "ok", 0x0A}},
          2,
          1},
         [&] {
           OverTelnet();
           LineEntry();
         });
  Expect({"a byte 255 in a text",
          "",
          "\x1b[5;1f" + kWhite + "a\xff\xff" + R,
          {{5, 1, "a\xff", 0x0F}},
          5,
          3},
         [&] { door.terminal.PrintAt("a\xff", {.row = 5, .col = 1}); });
}

}  // namespace
