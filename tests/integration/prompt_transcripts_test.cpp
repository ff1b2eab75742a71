// Transcripts of the prompts built on PrintAt and GetInput: the caller's keys in, every byte the
// door sends out, and the local screen's cells and cursor afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/door.h"
#include "support/game_visit.h"
#include "support/transcript.h"

namespace {

const std::string R = "\x1b[0m";
const std::string kRed = "\x1b[1;31;40m";    // light red on black, attribute 0x0C
const std::string kCyan = "\x1b[1;36;40m";   // GetInput's empty prompt
const std::string kWhite = "\x1b[1;37;40m";  // white on black, 0x0F
const std::string kBlinking = kWhite + "\x1b[5;37;40m";
// ClearToEol of the prompt row: the cursor there in black, the rest of the row cleared in white.
const std::string kAtPromptRow = "\x1b[23;1f\x1b[0;30;40m" + R;
const std::string kClearPromptRow = kAtPromptRow + kWhite + "\x1b[0K" + kAtPromptRow;
const std::string kBlankRow(80, ' ');

class PromptTranscripts : public GameDoorTest {
 protected:
  void SetUp() override {
    GameDoorTest::SetUp();
    ConnectRemoteCaller(door);
  }
  void Expect(const Transcript& t, const std::function<void()>& exchange) {
    ExpectTranscript(machine, door.terminal.screen, t, exchange);
  }
};

TEST_F(PromptTranscripts, AMissingScreenFile) {
  Expect({"a line end, the message centred in light red, the beep after its reset",
          "",
          "\r\n\x1b[2;32f" + kRed + "File not found!" + R + "\a\r\n",
          {{2, 1, std::string(31, ' '), 0x07}, {2, 32, "File not found!", 0x0C}},
          3,
          1},
         [&] { door.ShowFile("NOSUCH.DAT", true); });
  EXPECT_GE(machine.ElapsedSeconds(), 1.9);
}

// The prompt's keys are not echoed, the prompt row is cleared after it, and the caller's cursor
// goes back to where it was.
TEST_F(PromptTranscripts, PressEnterOnAnAnsiTerminal) {
  door.terminal.PrintAt("above", {.fg = kLightGrey, .row = 10, .col = 5});
  Expect({"the prompt centred on row 23, ENTER blinking",
          "xyz\r",
          kClearPromptRow + "\x1b[23;26f" + kRed + " Press (" + R + kBlinking + "ENTER" + R + kRed +
              ") to Continue " + R + "\x1b[23;53f" + kCyan + R + kClearPromptRow,
          {{23, 1, kBlankRow, 0x0F}},
          23,
          1},
         [&] { door.PressEnter(); });
  EXPECT_EQ(door.terminal.cursorRow, 10);
  EXPECT_EQ(door.terminal.cursorCol, 10);
}

TEST_F(PromptTranscripts, PressEnterOrExitTakesOneKeyFromEitherSide) {
  machine.LocalKey("\r", 5);
  InputEntry key;
  Expect({"the prompt centred on row 23, ENTER and E blinking, Enter from the sysop's keyboard",
          "",
          kClearPromptRow + "\x1b[23;19f" + kRed + " Press (" + R + kBlinking + "ENTER" + R + kRed +
              ") to Continue or (" + R + kBlinking + "E" + R + kRed + ") to Exit " + R +
              "\x1b[23;61f" + kCyan + R + kClearPromptRow,
          {{23, 1, kBlankRow, 0x0F}},
          23,
          1},
         [&] { key = door.PressEnterOrExit(); });
  EXPECT_EQ(key.text, "");
}

}  // namespace
