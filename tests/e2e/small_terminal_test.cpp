// The sysop's console and monitor on a terminal that cannot show the door's screen as it is: one
// row short, where the status rows stay whole and a note says what is cut, and one that cannot
// place the cursor at all (TERM=dumb), which is told so in words instead of a blank screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Rows(const std::string& capture) {
  std::vector<std::string> rows;
  std::istringstream in(capture);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

}  // namespace

TEST(SmallTerminal, A24RowConsoleKeepsTheStatusRowsWholeAndSaysWhatIsCut) {
  std::string dir = MakeDemoDoorDir();
  ConsoleSession console;
  ASSERT_TRUE(console.Start(
      "cd " + ShellQuote(dir) + " && TERM=xterm-256color " + KelvarBinary() + " LOCAL", 24));
  ASSERT_TRUE(WaitForConsole(console, "*DEMO*", 20000)) << console.Capture();
  std::vector<std::string> rows = Rows(console.Capture());
  ASSERT_EQ(rows.size(), 24u) << console.Capture();
  EXPECT_EQ(rows[0].rfind("This terminal has 24 rows, the door's screen 25: its top 2 rows are "
                          "not shown.",
                          0),
            0u)
      << console.Capture();
  // Status rows 24 and 25: the node and caller, then the keys' help and the minutes left.
  EXPECT_NE(rows[22].find("SysOp"), std::string::npos) << console.Capture();
  EXPECT_NE(rows[23].find("HOME=Help"), std::string::npos) << console.Capture();
  // The screen's row 23 sits just above them.
  EXPECT_NE(rows[21].find("Press (ENTER) to Continue"), std::string::npos) << console.Capture();
  fs::remove_all(dir);
}

TEST(SmallTerminal, A24RowMonitorKeepsTheStatusRowsWholeAndSaysWhatIsCut) {
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
  PtyDoor door;
  door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir, {"XDG_RUNTIME_DIR="});
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  ConsoleSession console;
  ASSERT_TRUE(console.Start("cd " + ShellQuote(dir) + " && XDG_RUNTIME_DIR= TERM=xterm-256color " +
                                KelvarBinary() + " monitor 1",
                            24));
  // The monitor's own notice comes first; then the note of the short terminal.
  ASSERT_TRUE(WaitForConsole(console, "This terminal has 24 rows", 15000, &door))
      << console.Capture();
  std::vector<std::string> rows = Rows(console.Capture());
  ASSERT_EQ(rows.size(), 24u) << console.Capture();
  EXPECT_NE(rows[22].find("Jane Caller"), std::string::npos) << console.Capture();
  EXPECT_NE(rows[23].find("HOME=Help"), std::string::npos) << console.Capture();
  // The caller leaves through the menu (tmux holds a copy of the caller's pty, so closing it here
  // would not hang the line up).
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  door.Send("E\r");
  ASSERT_TRUE(door.WaitForText("Top Ten List?", 15000)) << door.ScreenText();
  door.Send("n");
  EXPECT_EQ(door.WaitExit(10000), 0);
  fs::remove_all(dir);
}

TEST(SmallTerminal, ATerminalThatCannotPlaceTheCursorIsToldSo) {
  std::string dir = MakeDemoDoorDir();
  ConsoleSession console;
  ASSERT_TRUE(
      console.Start("cd " + ShellQuote(dir) + " && TERM=dumb " + KelvarBinary() + " LOCAL"));
  EXPECT_TRUE(WaitForConsole(console, "(TERM=dumb) cannot show the door's screen", 10000))
      << console.Capture();
  fs::remove_all(dir);
}
