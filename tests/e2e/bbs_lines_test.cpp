// The real binary started as today's BBSes start a door with DOOR32.SYS: on the caller's own
// socket with telnet spoken on it, on a loopback connection the door makes itself, and on a pty
// for a caller whose terminal shows UTF-8.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A BBS's listening socket on a free loopback port, named in port; -1 when none could be made.
int LoopbackListener(std::string& port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    return -1;
  }
  port = std::to_string(ntohs(address.sin_port));
  return listener;
}

// The descriptor the door inherits the caller's socket as.
constexpr int kSocketHandle = 100;

// A caller with an hour left (WWIV writes it in seconds).
std::string Door32(const std::string& commType, const std::string& handle, const std::string& bbs,
                   const std::string& timeLeft = "60") {
  return commType + "\r\n" + handle + "\r\n38400\r\n" + bbs +
         "\r\n1\r\nJane Caller\r\nJane\r\n60\r\n" + timeLeft + "\r\n1\r\n1\r\n";
}

struct BbsLines : ::testing::Test {
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "door32.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  }
  void TearDown() override { fs::remove_all(dir); }
  void WriteDoor32(const std::string& text) {
    door32 = text;
    WriteTextFile(dir + "/DOOR32.SYS", text);
  }
  // The title screen, a whole game of one right answer and the goodbye.
  void PlayAWholeGame() {
    std::vector<char> letters = CorrectLetters();
    ASSERT_FALSE(letters.empty());
    ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
    door.Send("\r");
    ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
    ASSERT_NO_FATAL_FAILURE(PlayOneRightAnswerAndLeave(door, letters[0]));
    std::vector<PlayerRow> players;
    ASSERT_EQ(ReadPlayersFile(dir + "/PLAYERS.DAT", players), "");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "Jane Caller");
    EXPECT_EQ(players[0].score, 10);
    // No BBS reads DOOR32.SYS back: it is left as it was.
    EXPECT_EQ(ReadTextFile(dir + "/DOOR32.SYS"), door32);
    EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
  }
  // Starts the door on one end of a socket pair, the caller's side on the other.
  void StartOnSocketPair(const std::vector<std::string>& args) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    door.StartOnSocket(KelvarBinary(), args, dir, ends[1], kSocketHandle, ends[0]);
  }
  std::string dir;
  std::string door32;
  PtyDoor door;
};

// WWIV, Magicka and Maximus NG hand over the caller's own socket and leave telnet to the door.
TEST_F(BbsLines, ATelnetCallerOnTheInheritedSocketPlaysAWholeGame) {
  // A 255 in the title screen (CP437's no-break space) must reach the caller doubled.
  std::string title = ReadTextFile(dir + "/QT01.DAT");
  WriteTextFile(dir + "/QT01.DAT", "\x1b[25;1H\xff\xff" + title);
  WriteDoor32(Door32("2", std::to_string(kSocketHandle), "Magicka BBS"));
  door.telnet = true;
  StartOnSocketPair({"DOOR.CFG"});
  // The caller's client offers its window size and terminal type at once.
  door.SendRaw("\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfb\x18"s);
  ASSERT_TRUE(door.WaitForBytes("\x1b[6n", 5000)) << door.raw;
  EXPECT_NE(door.telnetCommands.find("\xff\xfb\x01"), std::string::npos);  // WILL ECHO
  EXPECT_NE(door.telnetCommands.find("\xff\xfb\x03"), std::string::npos);  // WILL SGA
  EXPECT_NE(door.telnetCommands.find("\xff\xfd\x1f"), std::string::npos);  // DO NAWS
  EXPECT_NE(door.telnetCommands.find("\xff\xfe\x18"), std::string::npos);  // DONT TTYPE
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  EXPECT_NE(door.raw.find("\xff\xff\xff\xff"), std::string::npos);
  // A 255 the caller types goes to the door doubled and is taken as a key, not as a command
  // that would swallow the Enter after it.
  door.Send("\xff");
  PlayAWholeGame();
}

// Synchronet's passthru socket is raw: Synchronet speaks telnet with the caller itself.
TEST_F(BbsLines, SynchronetsSocketIsRaw) {
  WriteDoor32(Door32("2", std::to_string(kSocketHandle), "Synchronet BBS for Linux  Version 3.20"));
  StartOnSocketPair({"DOOR.CFG"});
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  EXPECT_EQ(door.raw.find('\xff'), std::string::npos);
  door.Hangup();
  EXPECT_EQ(door.WaitExit(3000), 0);
}

// ENiGMA's "io: socket": the BBS listens on a loopback port and the door connects to it.
TEST_F(BbsLines, TheDoorConnectsToTheBbsOnTheLoopback) {
  std::string port;
  int listener = LoopbackListener(port);
  ASSERT_GE(listener, 0);
  WriteDoor32(Door32("2", "-1", "ENiGMA 1/2 v0.0.14"));
  door.StartOnSocket(KelvarBinary(), {"DOOR.CFG", "--connect", port}, dir, -1, -1, -1);
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(connection, 0);
  door.AttachMaster(connection);
  PlayAWholeGame();
  EXPECT_EQ(door.raw.find('\xff'), std::string::npos);
}

// ENiGMA's "io: socket" also gives the door a pty on standard input, which it reads and throws
// away: that is no sysop's console. The door is headless and offers its screen to the monitor,
// unless the sysop asks for the console with --console.
TEST_F(BbsLines, ACallerOnASocketLeavesTheDoorHeadlessUnlessTheSysopAsksForTheConsole) {
  WriteDoor32(Door32("2", "-1", "ENiGMA 1/2 v0.0.14"));
  for (bool console : {false, true}) {
    SCOPED_TRACE(console ? "--console" : "no console asked for");
    std::string port;
    int listener = LoopbackListener(port);
    ASSERT_GE(listener, 0);
    // The BBS's pty is a tmux pane: what the door draws on it shows there.
    ConsoleSession bbsPty;
    ASSERT_TRUE(bbsPty.Start("cd " + ShellQuote(dir) + " && XDG_RUNTIME_DIR= " + KelvarBinary() +
                             " DOOR.CFG --connect " + port + (console ? " --console" : "")));
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    ASSERT_GE(connection, 0);
    PtyDoor caller;
    caller.AttachMaster(connection);
    ASSERT_TRUE(caller.WaitForText("Kelvar Test BBS", 15000)) << caller.ScreenText();
    std::string listed =
        Shell("cd " + ShellQuote(dir) + " && XDG_RUNTIME_DIR= " + KelvarBinary() + " monitor 2>&1");
    if (console) {
      EXPECT_TRUE(WaitForConsole(bbsPty, "HOME=Help", 5000, &caller)) << bbsPty.Capture();
      EXPECT_NE(listed.find("No doors to monitor"), std::string::npos) << listed;
    } else {
      EXPECT_NE(listed.find("Jane Caller"), std::string::npos) << listed;
      caller.Pump(500);
      EXPECT_EQ(bbsPty.Capture().find_first_not_of(" \n"), std::string::npos) << bbsPty.Capture();
    }
    caller.Send("\r");
    ASSERT_TRUE(caller.WaitForText("Welcome To Kelvar Trivia", 5000)) << caller.ScreenText();
    caller.Send("E\r");
    ASSERT_TRUE(caller.WaitForText("Top Ten List?", 15000)) << caller.ScreenText();
    caller.Send("n");
    int64_t end = SteadyMs() + 10000;
    while (bbsPty.ExitStatus() < 0 && SteadyMs() < end) caller.Pump(100);
    EXPECT_EQ(bbsPty.ExitStatus(), 0);
    EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
  }
}

// Mystic hands over a pty (DOOR32.SYS handle 0); the caller's terminal shows UTF-8.
TEST_F(BbsLines, AUtf8CallerSeesTheTitlesBoxDrawing) {
  WriteDoor32(Door32("2", "0", "Mystic 1.12 A48"));
  door.utf8Terminal = true;
  door.Start(KelvarBinary(), {"DOOR.CFG"}, dir);
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 20000)) << door.ScreenText();
  EXPECT_EQ(door.Row(1).substr(0, 6), "\u2554\u2550") << door.ScreenText();
  EXPECT_NE(door.ScreenText().find("\u2588\u2588"), std::string::npos) << door.ScreenText();
  // The charset probe's character was erased again.
  EXPECT_NE(door.raw.find("\r\xe2\x94\x80\x1b[6n\r\x1b[K"), std::string::npos);
  PlayAWholeGame();
}

// A caller who hangs up on the socket ends the visit at once, down the carrier-loss path.
TEST_F(BbsLines, AHangUpOnTheSocketEndsTheVisitAtOnce) {
  WriteDoor32(Door32("0", std::to_string(kSocketHandle), "WWIV 5.9.0", "3600"));
  door.telnet = true;
  StartOnSocketPair({"DOOR.CFG"});
  ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 15000)) << door.ScreenText();
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
  door.Hangup();
  EXPECT_EQ(door.WaitExit(3000), 0);
  EXPECT_FALSE(fs::exists(dir + "/TESSEL.ERR"));
}

}  // namespace
