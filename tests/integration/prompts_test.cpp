#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "support/game_visit.h"

namespace {

class PromptsTest : public GameDoorTest {
 protected:
  void SetUp() override {
    GameDoorTest::SetUp();
    ConnectRemoteCaller(door);
  }
  std::string Row(int row) const {
    std::string text = ScreenRow(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

}  // namespace

TEST_F(PromptsTest, ShowFileSendsBytesUpToTheEndOfFileMark) {
  std::string plain300;
  for (int i = 0; i < 300; ++i) plain300 += char('a' + i % 26);
  std::string large;
  for (int i = 0; i < 10000; ++i) large += char('A' + i % 26);
  struct Case {
    const char* what;
    std::string bytes;
    std::string sent;
  };
  const Case cases[] = {
      {"no end mark: every byte", plain300, plain300},
      {"the mark and a SAUCE record stay back", ReadFixture("screens/sauce.ans"),
       "\x1b[1;33mART\x1b[0m\r\n"},
      {"a one-byte file", "X", "X"},
      {"a long screen, whole", large, large},
      {"a long screen with its mark past the first blocks", large + "\x1aSAUCE00", large},
      {"exactly one block", large.substr(0, 4096), large.substr(0, 4096)},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) {
    WriteFile("ART.DAT", c.bytes);
    door.ctx.cursorRow = 5;
    door.ctx.cursorCol = 7;
    machine.TakeSent();
    door.ShowFile("  ART.DAT ");
    EXPECT_EQ(machine.TakeSent(), c.sent) << c.what;
    EXPECT_EQ(door.ctx.cursorRow, 5) << c.what;
    EXPECT_EQ(door.ctx.cursorCol, 7) << c.what;
    EXPECT_EQ(door.screen.areaBottom, 23) << c.what;
  }
}

TEST_F(PromptsTest, ShowFileOfAMissingFile) {
  door.ShowFile("NOSUCH.DAT", true);
  std::string sent = machine.TakeSent();
  EXPECT_NE(sent.find("File not found!"), std::string::npos);
  EXPECT_NE(sent.find('\a'), std::string::npos);
  int col = static_cast<int>(ScreenRow(2).find("File not found!")) + 1;
  EXPECT_EQ(col, 32);
  EXPECT_EQ(door.screen.At(2, col).attr & 0x0f, 12);
  EXPECT_GE(machine.ElapsedSeconds(), 1.9);
}

TEST_F(PromptsTest, PressEnterOnAnAnsiTerminal) {
  door.PrintAt("above", {.fg = kLightGrey, .row = 10, .col = 5});
  machine.CallerTypes("xyz\r", 1);
  machine.TakeSent();
  door.PressEnter();
  std::string sent = WithoutSequences(machine.TakeSent());
  EXPECT_NE(sent.find(" Press (ENTER) to Continue "), std::string::npos);
  EXPECT_EQ(sent.find("xyz"), std::string::npos);
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(door.ctx.cursorRow, 10);
  EXPECT_EQ(door.ctx.cursorCol, 10);
}

TEST_F(PromptsTest, PressEnterOrExitTakesOneKeyFromEitherSide) {
  machine.LocalKey("\r", 5);
  door.PressEnterOrExit();
  EXPECT_EQ(door.inputText, "");
  std::string sent = WithoutSequences(machine.TakeSent());
  EXPECT_NE(sent.find(" Press (ENTER) to Continue or (E) to Exit "), std::string::npos);
}

TEST_F(PromptsTest, PressEnterOnAPlainTerminal) {
  door.ctx.ansiDetected = false;
  door.ctx.cursorRow = 5;
  machine.CallerTypes("\r", 1);
  machine.TakeSent();
  door.PressEnter();
  EXPECT_EQ(machine.TakeSent(), "\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue ");
}

TEST_F(PromptsTest, PagedHelpFiles) {
  struct Case {
    const char* what;
    std::string file;
    std::string keys;
    std::vector<std::string> sentLines;  // first and last line that reached the caller
    size_t prompts;
  };
  const Case cases[] = {
      {"30 lines: a page, the prompt, then the rest",
       "screens/help30.txt",
       "\r",
       {"Help line 1", "Help line 30"},
       1},
      {"E at the first prompt stops the showing",
       "screens/help30.txt",
       "e",
       {"Help line 1", "Help line 21"},
       1},
      {"exactly 21 lines: one prompt after the last",
       "screens/help21.txt",
       "\r",
       {"Help line 1", "Help line 21"},
       1},
  };
  for (const Case& c : cases) {
    WriteFile("HELP.DAT", ReadFixture(c.file));
    machine.TakeSent();
    machine.CallerTypes(c.keys, 1);
    door.ShowPagedFile("HELP.DAT");
    std::string sent = machine.TakeSent();
    std::string text = WithoutSequences(sent);
    EXPECT_EQ(CountOf(text, "to Continue or (E) to Exit"), c.prompts) << c.what;
    EXPECT_NE(text.find(c.sentLines[0] + "\r\n"), std::string::npos) << c.what;
    EXPECT_NE(text.find(c.sentLines[1] + "\r\n"), std::string::npos) << c.what;
    std::string beyond = "Help line " + std::to_string(std::stoi(c.sentLines[1].substr(10)) + 1);
    EXPECT_EQ(text.find(beyond + "\r\n"), std::string::npos) << c.what;
    EXPECT_NE(sent.find(std::string("Help line 1") + '\0' + "\r\n"), std::string::npos) << c.what;
  }
  // After the prompt of the 30-line file the screen was cleared and the rest shown from the top.
  WriteFile("HELP.DAT", ReadFixture("screens/help30.txt"));
  machine.CallerTypes("\r", 1);
  door.ShowPagedFile("HELP.DAT");
  EXPECT_EQ(Row(1), "Help line 22");
  EXPECT_EQ(Row(9), "Help line 30");
}

TEST_F(PromptsTest, CursorMovingScreenIsSentWhole) {
  WriteFile("HELP.DAT", ReadFixture("screens/moving.ans"));
  machine.TakeSent();
  door.ShowPagedFile("HELP.DAT");
  EXPECT_EQ(machine.TakeSent(), std::string("\x1b[1;1f") + "\x1b[1;37;40m\x1b[0m" +
                                    "\x1b[2J\x1b[5;10HTOP\x1b[2Bmiddle\x1b[sbottom" +
                                    std::string(1, '\0'));
  EXPECT_EQ(door.ctx.cursorRow, 3);

  WriteFile("HELP.DAT", ReadFixture("screens/counted.ans"));
  door.ShowPagedFile("HELP.DAT");
  std::string sent = machine.TakeSent();
  EXPECT_NE(sent.find(std::string("first\x1b[2Cline") + '\0' + "\r\n"), std::string::npos);
  EXPECT_NE(sent.find(std::string("second line") + '\0' + "\r\n"), std::string::npos);
}

TEST_F(PromptsTest, TopTenOffer) {
  WriteFile("QUIZMO1.BUL", "QUIZMO1.BLT\r\n" + std::string(10 * 11, '0'));
  std::string bulletin;
  for (int i = 1; i <= 14; ++i) bulletin += "bulletin line " + std::to_string(i) + "\r\n";
  WriteFile("QUIZMO1.BLT", bulletin);

  machine.CallerTypes("n", 1);
  door.ShowTopTen(true);
  EXPECT_EQ(WithoutSequences(machine.TakeSent()).find("bulletin line"), std::string::npos);

  machine.CallerTypes("\r\r", 1);
  door.ShowTopTen(true);
  std::string text = WithoutSequences(machine.TakeSent());
  EXPECT_NE(text.find("Would you like to see the Top Ten List? [Y/n] > "), std::string::npos);
  EXPECT_NE(text.find("bulletin line 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("bulletin line 14\r\n"), std::string::npos);
  EXPECT_EQ(door.screen.At(1, 1).attr & 0x0f, 15);
  EXPECT_EQ(door.screen.At(4, 1).attr & 0x0f, 12);
  EXPECT_EQ(door.screen.At(5, 1).attr & 0x0f, 11);
  EXPECT_EQ(door.screen.At(14, 1).attr & 0x0f, 14);
}

TEST_F(PromptsTest, DamagedTopTenDataFile) {
  WriteFile("QUIZMO1.BUL", "QUIZ");
  machine.CallerTypes("\r", 1);
  door.ShowTopTen(false);
  EXPECT_NE(machine.TakeSent().find("Sorry, couldn't find the Top Ten List!"), std::string::npos);
  EXPECT_FALSE(Exists("QUIZMO1.BUL"));
}
