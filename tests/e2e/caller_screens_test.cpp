// What a remote caller on a VT100-class terminal sees of the door's screens, on the real binary:
// a terminal that leaves the cursor where it was on a clear (libvterm, as xterm and PuTTY do),
// and the keys of such a terminal at the door's prompts.
#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <filesystem>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

struct CallerScreens : ::testing::Test {
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
    WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
    door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir);
    ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
    door.Send("\r");
    ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  }
  void TearDown() override {
    door.Signal(SIGHUP);
    EXPECT_EQ(door.WaitExit(3000), 0);
    fs::remove_all(dir);
  }
  // The demo help: its title on row 1, its last line on row 21, the Enter prompt on row 23.
  void ExpectHelpFromRowOne() {
    ASSERT_TRUE(door.WaitForText("Press (ENTER) to Continue", 5000)) << door.ScreenText();
    door.Pump(200);
    EXPECT_NE(door.Row(1).find("KELVAR TRIVIA  HELP"), std::string::npos) << door.ScreenText();
    EXPECT_NE(door.Row(21).find("Good luck!"), std::string::npos) << door.ScreenText();
    EXPECT_NE(door.Row(23).find("Press (ENTER) to Continue"), std::string::npos)
        << door.ScreenText();
    EXPECT_EQ(door.ScreenText().find("to Exit"), std::string::npos) << door.ScreenText();
  }
  std::string dir;
  PtyDoor door;
};

// The emulator these tests read the screen with leaves the cursor where it was on ESC [2J.
TEST(CallerTerminal, TheEmulatorDoesNotHomeOnAClear) {
  VTerm* vt = vterm_new(25, 80);
  VTermState* state = vterm_obtain_state(vt);
  vterm_state_reset(state, 1);
  const char bytes[] = "\x1b[12;30H\x1b[2J";
  vterm_input_write(vt, bytes, sizeof bytes - 1);
  VTermPos pos;
  vterm_state_get_cursorpos(state, &pos);
  EXPECT_EQ(pos.row, 11);
  EXPECT_EQ(pos.col, 29);
  vterm_free(vt);
}

}  // namespace

TEST_F(CallerScreens, HelpFromTheMenuStartsOnRowOne) {
  door.Send("H\r");
  ExpectHelpFromRowOne();
}

// The demo help fills one page exactly: the question screen shows it with the Enter prompt only.
TEST_F(CallerScreens, HelpFromAQuestionIsOnePageWithOnePrompt) {
  door.Send("1\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000)) << door.ScreenText();
  door.Send("H\r");
  ExpectHelpFromRowOne();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000)) << door.ScreenText();
}

// Arrows, a keypad key and F10 from the caller's terminal put nothing in the entry.
TEST_F(CallerScreens, CursorAndFunctionKeysAreNoText) {
  door.Send("\x1b[A\x1bOB\x1b[21~1");
  door.Pump(300);
  door.Send("\x1b[D\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000)) << door.ScreenText();
  EXPECT_EQ(door.ScreenText().find("[A"), std::string::npos);
  EXPECT_EQ(door.ScreenText().find("21~"), std::string::npos);
}
