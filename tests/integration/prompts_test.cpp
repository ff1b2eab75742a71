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

// Colour changes for the screen files below: any kind, and only ones that add to the colour.
const std::vector<std::string> kAnyChange = {"\x1b[0;31;44m", "\x1b[1m",      "\x1b[5m",
                                             "\x1b[7m",       "\x1b[;32m",    "\x1b[m",
                                             "\x1b[36;41m",   "\x1b[00;1;33m"};
const std::vector<std::string> kAddingChange = {"\x1b[32m", "\x1b[45m", "\x1b[1m", "\x1b[36;40m",
                                                "\x1b[5m"};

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
    door.terminal.cursorRow = 5;
    door.terminal.cursorCol = 7;
    machine.TakeSent();
    door.ShowFile("  ART.DAT ");
    EXPECT_EQ(machine.TakeSent(), c.sent) << c.what;
    EXPECT_EQ(door.terminal.cursorRow, 5) << c.what;
    EXPECT_EQ(door.terminal.cursorCol, 7) << c.what;
    EXPECT_EQ(door.terminal.screen.areaBottom, 23) << c.what;
  }
}

// A screen file's local screen is written a stretch behind the caller, passing over what later
// lines scroll away; it must end cell for cell (cursor, colour, saved cursor and a half-received
// sequence included) as the console leaves it when given the same bytes one at a time.
TEST_F(PromptsTest, ShowFileLeavesTheLocalScreenAsTheConsoleDoesByteByByte) {
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // Lines of colour runs and CP437 blocks, each line begun in the colour the last one left. Some
  // colour changes reset the colour first; the others add to it (bright, blink, reverse, one of
  // foreground and background), so that what a change far back did can still show.
  auto colourLines = [&](int lines, const std::string& end = "\r\n",
                         const std::vector<std::string>& changes = kAnyChange, int runs = 8) {
    static const std::string kBlocks = "\xb0\xb1\xb2\xdb\xdc\xdf\xc4\xcd ";
    std::string text;
    for (int line = 0; line < lines; ++line) {
      for (int run = 0; run < runs; ++run) {
        text.append(3 + next(9), kBlocks[next(kBlocks.size())]);
        text += changes[next(static_cast<uint32_t>(changes.size()))];
      }
      text += end;
    }
    return text;
  };
  std::string withMoves;
  for (int part = 0; part < 40; ++part)
    withMoves += colourLines(12) + "\x1b[s\x1b[5A\x1b[10CUP\x1b[u\x1b[2B\x1b[3D*\tT\bB";
  std::string split = colourLines(30);
  // Colour changes and a cursor movement that straddle the caller's blocks and the stretches.
  for (size_t at : {4094u, 16383u, 20479u, 24574u}) {
    if (split.size() < at) split += colourLines(static_cast<int>((at - split.size()) / 60 + 2));
    split.insert(at, at % 2 == 0 ? "\x1b[1;35;42m" : "\x1b[3A");
  }
  split += colourLines(40);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"colour runs over many stretches", colourLines(1500)},
      {"a file shorter than a stretch", colourLines(60)},
      {"cursor movement, saved cursor, tab and backspace", withMoves},
      {"a clear screen half-way", colourLines(400) + "\x1b[2J" + colourLines(30) + "\x1b[H\x1b[K"},
      {"sequences split across blocks", split},
      {"the end-of-file mark with more after it", colourLines(300) + "\x1a" + colourLines(100)},
      {"colour changes that never reset",
       "\x1b[0m" + colourLines(30) + "\x1b[7m" + colourLines(400, "\r\n", kAddingChange)},
      {"bare line feeds to the end", colourLines(300) + colourLines(100, "\n", kAnyChange, 5)},
      {"wide lines on bare line feeds, then on CR LF",
       colourLines(200, "\n", kAnyChange, 10) + colourLines(200, "\r\n", kAnyChange, 10)},
      {"bare line feeds and rows wider than the screen",
       colourLines(200, "\n") + std::string(500, 'W') + "\r\n" + colourLines(200)},
      {"bells and other controls", colourLines(150) + "\a\x01\x0c" + colourLines(150) + "\a"},
      {"a sequence cut short by the end", colourLines(200) + "\x1b[1;3"},
  };
  for (const auto& c : cases) {
    WriteFile("ART.DAT", c.bytes);
    door.terminal.screen.SetColor(14, 1);
    door.terminal.screen.MoveCursor(4, 9);
    TextScreen expected = door.terminal.screen;
    AnsiConsole console = door.terminal.console;
    expected.SetTextArea(1, 25);
    int bells = 0;
    for (char b : c.bytes.substr(0, c.bytes.find('\x1a')))
      bells += console.Write(expected, std::string_view(&b, 1));
    expected.SetTextArea(1, 23);
    int beeps = machine.beeps;
    door.ShowFile("ART.DAT");
    EXPECT_EQ(door.terminal.screen, expected) << c.what;
    EXPECT_EQ(machine.beeps - beeps, bells) << c.what;
    // What the two consoles kept (parser state, saved cursor, reverse video) shows in what
    // they make of the same next bytes.
    const std::string after = "m\x1b[uS\x1b[1mR";
    console.Write(expected, after);
    door.terminal.ConsoleWrite(after);
    EXPECT_EQ(door.terminal.screen, expected) << c.what;
    EXPECT_TRUE(door.terminal.unshown.empty()) << c.what;
  }
}

TEST_F(PromptsTest, PressEnterOnAPlainTerminal) {
  door.terminal.ansiDetected = false;
  door.terminal.cursorRow = 5;
  machine.CallerTypes("\r", 1);
  machine.TakeSent();
  door.PressEnter();
  EXPECT_EQ(machine.TakeSent(), "\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue ");
}

TEST_F(PromptsTest, PagedHelpFiles) {
  std::string help42;
  for (int i = 1; i <= 42; ++i) help42 += "Help line " + std::to_string(i) + "\r\n";
  struct Case {
    const char* what;
    std::string file;
    std::string keys;
    std::vector<std::string> sentLines;  // first and last line that reached the caller
    size_t prompts;
    size_t clears;
  };
  const Case cases[] = {
      {"30 lines: a page, the prompt, then the rest",
       ReadFixture("screens/help30.txt"),
       "\r",
       {"Help line 1", "Help line 30"},
       1,
       1},
      {"E at the first prompt stops the showing",
       ReadFixture("screens/help30.txt"),
       "e",
       {"Help line 1", "Help line 21"},
       1,
       0},
      // The caller's own prompt follows the last page: no pause, no clear, no key taken.
      {"exactly 21 lines: no prompt after the last",
       ReadFixture("screens/help21.txt"),
       "",
       {"Help line 1", "Help line 21"},
       0,
       0},
      {"exactly two pages: one prompt, between them",
       help42,
       "\r",
       {"Help line 1", "Help line 42"},
       1,
       1},
  };
  for (const Case& c : cases) {
    WriteFile("HELP.DAT", c.file);
    machine.TakeSent();
    machine.CallerTypes(c.keys, 1);
    door.ShowPagedFile("HELP.DAT");
    std::string sent = machine.TakeSent();
    std::string text = WithoutSequences(sent);
    EXPECT_EQ(CountOf(text, "to Continue or (E) to Exit"), c.prompts) << c.what;
    EXPECT_EQ(CountOf(sent, "\x1b[2J"), c.clears) << c.what;
    EXPECT_TRUE(machine.ScriptDone()) << c.what;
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
  EXPECT_EQ(door.terminal.cursorRow, 3);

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
  Trivia(door).ShowTopTen(true);
  EXPECT_EQ(WithoutSequences(machine.TakeSent()).find("bulletin line"), std::string::npos);

  machine.CallerTypes("\r\r", 1);
  Trivia(door).ShowTopTen(true);
  std::string text = WithoutSequences(machine.TakeSent());
  EXPECT_NE(text.find("Would you like to see the Top Ten List? [Y/n] > "), std::string::npos);
  EXPECT_NE(text.find("bulletin line 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("bulletin line 14\r\n"), std::string::npos);
  EXPECT_EQ(door.terminal.screen.At(1, 1).attr & 0x0f, 15);
  EXPECT_EQ(door.terminal.screen.At(4, 1).attr & 0x0f, 12);
  EXPECT_EQ(door.terminal.screen.At(5, 1).attr & 0x0f, 11);
  EXPECT_EQ(door.terminal.screen.At(14, 1).attr & 0x0f, 14);
}

TEST_F(PromptsTest, DamagedTopTenDataFile) {
  WriteFile("QUIZMO1.BUL", "QUIZ");
  machine.CallerTypes("\r", 1);
  Trivia(door).ShowTopTen(false);
  EXPECT_NE(machine.TakeSent().find("Sorry, couldn't find the Top Ten List!"), std::string::npos);
  EXPECT_FALSE(Exists("QUIZMO1.BUL"));
}
