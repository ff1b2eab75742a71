// A whole game in local mode as the sysop plays it at the console (tmux): title, menu, a right
// answer, the top ten, the game end, and back to DOS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

TEST(LocalGame, SysopPlaysAWholeGameAtTheConsole) {
  std::string dir = MakeDemoDoorDir();
  std::vector<char> letters = CorrectLetters();
  ASSERT_FALSE(letters.empty());
  ConsoleSession console;
  ASSERT_TRUE(console.Start("cd " + ShellQuote(dir) + " && " + KelvarBinary() + " LOCAL"));

  ASSERT_TRUE(WaitForConsole(console, "*DEMO*", 20000)) << console.Capture();
  console.Keys("Enter");
  ASSERT_TRUE(WaitForConsole(console, "Welcome To Kelvar Trivia", 5000)) << console.Capture();
  console.Keys("1 Enter");
  ASSERT_TRUE(WaitForConsole(console, "Red Planet", 5000)) << console.Capture();
  console.Keys(std::string(1, letters[0]) + " Enter");
  ASSERT_TRUE(WaitForConsole(console, "CORRECT", 5000)) << console.Capture();
  ASSERT_TRUE(WaitForConsole(console, "capital city of Australia", 8000)) << console.Capture();
  console.Keys("V Enter");
  ASSERT_TRUE(WaitForConsole(console, "Top Ten Scores", 5000)) << console.Capture();
  EXPECT_NE(console.Capture().find("1. Sysop"), std::string::npos) << console.Capture();
  // The list waits for Enter, and so does the question screen's V after it. Both prompts look the
  // same on the screen; the second Enter waits in the keyboard buffer for the second one.
  ASSERT_TRUE(WaitForConsole(console, "Press (ENTER) to Continue", 5000)) << console.Capture();
  console.Keys("Enter Enter");
  ASSERT_TRUE(WaitForConsole(console, "capital city of Australia", 5000)) << console.Capture();
  console.Keys("E Enter");
  ASSERT_TRUE(WaitForConsole(console, "Top Ten List?", 15000)) << console.Capture();
  console.Keys("n");
  EXPECT_TRUE(WaitForConsole(console, "Returning you to DOS", 5000)) << console.Capture();
  int status = -1;
  for (int64_t end = SteadyMs() + 5000; status < 0 && SteadyMs() < end; usleep(50000))
    status = console.ExitStatus();
  EXPECT_EQ(status, 0);

  std::vector<PlayerRow> players;
  EXPECT_EQ(ReadPlayersFile(dir + "/PLAYERS.DAT", players), "");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].name, "SysOp");
  EXPECT_EQ(players[0].score, 10);
  EXPECT_EQ(players[0].question, 2);
  std::vector<TopTenRow> topTen;
  ASSERT_EQ(ReadTopTenFile(dir + "/QUIZMO1.BUL", topTen), "");
  EXPECT_EQ(topTen[0].name, "Sysop");
  EXPECT_EQ(topTen[0].score, 10);
  // Both bulletins show the new list, and the copies the sysop's configuration asks for are theirs.
  for (const char* bulletin : {"QUIZMO1.BLT", "QUIZMO1G.BLT"}) {
    std::string text = ReadTextFile(dir + "/" + bulletin);
    EXPECT_NE(text.find(" 1. Sysop"), std::string::npos) << bulletin << ":\n" << text;
    EXPECT_EQ(ReadTextFile(dir + "/bulletins/" + bulletin), text) << bulletin;
  }
  // Local play leaves no visit log and no error log.
  EXPECT_FALSE(fs::exists(dir + "/QUIZMO.LOG"));
  EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
  if (!HasFailure()) fs::remove_all(dir);
}
