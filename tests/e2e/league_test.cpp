// A month of the InterBBS league on three boards of one machine, joined only by binkd on the
// loopback: a hub and two members, each with its own binkd (session passwords), door directory
// and outbound. Callers play on the members with the real door on a pty; send, polls and tosses
// carry the scores to the hub and the standings back; both members' doors and bulletins then show
// both callers with their boards in score order. A replayed packet changes nothing, a corrupt one
// goes to bad/, and a member that missed a round catches up with one poll.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// A port on 127.0.0.1 that nothing listens on now.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

struct Board {
  std::string name, address, bbs, dir, spool;
  int port = 0;
  pid_t binkd = -1;
  std::string Outbound() const { return spool + "/outbound"; }
  std::string Inbound() const { return spool + "/inbound"; }
  std::string Config() const { return spool + "/binkd.cfg"; }
};

class LeagueOverBinkd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v binkd").empty()) GTEST_SKIP() << "binkd is not installed";
    root = MakeTemporaryDirectory("kelvar-league");
    hub = MakeBoard("hub", "21:1/100", "Hub Central BBS");
    one = MakeBoard("one", "21:1/101", "The Loopback BBS");
    two = MakeBoard("two", "21:1/102", "Caf\xC3\xA9 du Modem");
    WriteTextFile(hub.dir + "/LEAGUE.CFG", LeagueCfg(hub,
                                                     "role = hub\nmembers = 21:1/101 21:1/102\n"
                                                     "deliver = hold\n"));
    for (Board* member : {&one, &two}) {
      WriteTextFile(member->dir + "/LEAGUE.CFG", LeagueCfg(*member, "role = member\n"));
      fs::create_directories(member->dir + "/gen");
    }
    WriteBinkdConfig(hub, {&one, &two});
    WriteBinkdConfig(one, {&hub});
    WriteBinkdConfig(two, {&hub});
    for (Board* board : {&hub, &one, &two}) StartBinkd(*board);
    logSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string logPath = root + "/log.sock";
    logPath.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(logSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }

  void TearDown() override {
    for (Board* board : {&hub, &one, &two}) {
      if (board->binkd <= 0) continue;
      kill(board->binkd, SIGTERM);
      int status = 0;
      bool ended = false;
      for (int i = 0; i < 100 && !ended; ++i, usleep(50000))
        ended = waitpid(board->binkd, &status, WNOHANG) == board->binkd;
      if (!ended) {
        kill(board->binkd, SIGKILL);
        waitpid(board->binkd, &status, 0);
      }
    }
    if (logSocket >= 0) close(logSocket);
    if (!HasFailure() && !root.empty()) fs::remove_all(root);
  }

  Board MakeBoard(const std::string& name, const std::string& address, const std::string& bbs) {
    Board board{name, address, bbs, MakeDemoDoorDir(), root + "/" + name, FreeLoopbackPort()};
    for (const char* sub : {"outbound", "inbound", "insecure", "temp"})
      fs::create_directories(board.spool + "/" + sub);
    doors.push_back(board.dir);
    return board;
  }

  std::string LeagueCfg(const Board& board, const std::string& role) {
    return "# " + board.name + "\nleague = KTL\naddress = " + board.address +
           "@fsxnet\nname = " + board.bbs + "\nhub = 21:1/100@fsxnet\n" + role +
           "outbound = " + board.Outbound() + "\ninbound = " + board.Inbound() + "\n" +
           (board.name == "hub" ? "" : "bulletins = " + board.dir + "/gen\n");
  }

  // Each pair of boards shares a session password.
  void WriteBinkdConfig(const Board& board, const std::vector<Board*>& links) {
    std::string text = "domain fsxnet " + board.Outbound() + " 21\naddress " + board.address +
                       "@fsxnet\nsysname \"" + board.name +
                       "\"\nlocation \"Loopback\"\n"
                       "sysop \"Sysop\"\nnodeinfo 115200,TCP,BINKP\niport " +
                       std::to_string(board.port) + "\ninbound " + board.Inbound() +
                       "\ninbound-nonsecure " + board.spool + "/insecure\ntemp-inbound " +
                       board.spool + "/temp\nlog " + board.spool +
                       "/binkd.log\nloglevel 4\n"
                       "conlog 0\n";
    for (const Board* link : links) {
      const Board& member = board.name == "hub" ? *link : board;
      text += "node " + link->address + "@fsxnet 127.0.0.1:" + std::to_string(link->port) + " pw-" +
              member.name + "\n";
    }
    WriteTextFile(board.Config(), text);
  }

  void StartBinkd(Board& board) {
    board.binkd = fork();
    if (board.binkd == 0) {
      int out = open((board.spool + "/binkd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      execlp("binkd", "binkd", "-s", board.Config().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // It listens once its log says so.
    for (int i = 0; i < 100; ++i, usleep(50000))
      if (ReadTextFile(board.spool + "/binkd.log").find("servmgr listen") != std::string::npos)
        return;
  }

  // The member's binkd calls the hub and quits when the session is done.
  void Poll(const Board& member) {
    std::string out = Shell("timeout 60 binkd -p -P 21:1/100@fsxnet " +
                            ShellQuote(member.Config()) + " 2>&1; echo rc=$?");
    ASSERT_NE(out.find("rc=0"), std::string::npos)
        << out << ReadTextFile(member.spool + "/binkd.log");
  }

  // kelvar league COMMAND --dir on the board; the output with "rc=N" after it.
  std::string League(const Board& board, const std::string& command) {
    return Shell("KELVAR_SYSLOG_SOCKET=" + ShellQuote(root + "/log.sock") + " " + KelvarBinary() +
                 " league " + command + " --dir " + ShellQuote(board.dir) + " 2>&1; echo rc=$?");
  }

  // A caller's visit on a member: a right answer to the caller's next question, then the way out.
  void PlayGame(const Board& board, const std::string& caller, size_t question) {
    WriteTextFile(board.dir + "/DOOR.CFG",
                  "door.sys\r\n" + board.name + " BBS\r\nSam\r\nSysop\r\n");
    WriteTextFile(board.dir + "/DOOR.SYS", SampleDoorSys(caller));
    PtyDoor door;
    door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, board.dir);
    ASSERT_TRUE(door.WaitForText(board.name + " BBS", 15000)) << door.ScreenText();
    door.Send("\r");
    ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
    std::vector<char> letters = CorrectLetters();
    ASSERT_GE(letters.size(), question);
    door.Send("1\r");
    ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000)) << door.ScreenText();
    size_t from = door.raw.size();
    door.Send(std::string(1, letters[question - 1]) + "\r");
    ASSERT_TRUE(WaitForBytesAfter(door, from, "CORRECT", 5000)) << door.ScreenText();
    from = door.raw.find("CORRECT", from);
    ASSERT_TRUE(WaitForBytesAfter(door, from, "YOUR ANSWER", 10000)) << door.ScreenText();
    door.Send("E\r");
    ASSERT_TRUE(door.WaitForText("Top Ten List?", 15000)) << door.ScreenText();
    door.Send("n");
    if (fs::exists(board.dir + "/LEAGUE.TBL")) {
      ASSERT_TRUE(door.WaitForText("League Standings?", 5000)) << door.ScreenText();
      door.Send("n");
    }
    ASSERT_TRUE(door.WaitForText("Thank you for using", 5000)) << door.ScreenText();
    EXPECT_EQ(door.WaitExit(10000), 0);
  }

  // A visit that goes straight to the way out and looks at the league's standings; the screen.
  std::string DoorStandings(const Board& board) {
    WriteTextFile(board.dir + "/DOOR.SYS", SampleDoorSys("Vera Viewer"));
    PtyDoor door;
    door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, board.dir);
    EXPECT_TRUE(door.WaitForText(board.name + " BBS", 15000)) << door.ScreenText();
    door.Send("\r");
    EXPECT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 5000)) << door.ScreenText();
    door.Send("E\r");
    EXPECT_TRUE(door.WaitForText("Top Ten List?", 15000)) << door.ScreenText();
    door.Send("n");
    EXPECT_TRUE(door.WaitForText("League Standings?", 5000)) << door.ScreenText();
    door.Send("y");
    EXPECT_TRUE(door.WaitForText("Press", 5000)) << door.ScreenText();
    std::string screen = door.ScreenText();
    door.Send("\r");
    EXPECT_TRUE(door.WaitForText("Thank you for using", 5000)) << door.ScreenText();
    EXPECT_EQ(door.WaitExit(10000), 0);
    return screen;
  }

  // Every file of a folder, name and bytes.
  std::string Folder(const std::string& path) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(path))
      all += entry.path().filename().string() + ":" + ReadTextFile(entry.path()) + "\n";
    return all;
  }

  std::string SystemLog() {
    std::string all;
    char buffer[4096];
    for (ssize_t got; (got = recv(logSocket, buffer, sizeof buffer, 0)) > 0;)
      all.append(buffer, static_cast<size_t>(got)).append("\n");
    return all;
  }

  std::string root;
  std::vector<std::string> doors;
  Board hub, one, two;
  int logSocket = -1;
};

// True when each text appears in the haystack after the one before.
::testing::AssertionResult InOrder(const std::string& haystack,
                                   const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    size_t found = haystack.find(text, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << text << "\" not in order in:\n" << haystack;
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(LeagueOverBinkd, AMonthOfTheLeagueOnThreeBoardsJoinedOnlyByBinkd) {
  // Ann is new on one (a right answer: 10); Bo on two had 40 and makes it 50.
  WriteTextFile(two.dir + "/PLAYERS.DAT", PlayerRecordBytes("Bo Zed", 1, 40));
  ASSERT_NO_FATAL_FAILURE(PlayGame(one, "Ann Example", 1));
  ASSERT_NO_FATAL_FAILURE(PlayGame(two, "Bo Zed", 1));

  for (Board* member : {&one, &two}) {
    std::string sent = League(*member, "send");
    ASSERT_NE(sent.find("rc=0"), std::string::npos) << sent;
    EXPECT_NE(sent.find("00010064.flo"), std::string::npos) << sent;
    ASSERT_NO_FATAL_FAILURE(Poll(*member));
  }
  std::string arrived = Folder(hub.Inbound());
  // A packet's name holds the sender and its sequence number (which counts from the clock).
  std::string first, second;
  for (const auto& entry : fs::directory_iterator(hub.Inbound())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("ktl_21-1-101-0_", 0) == 0) first = name;
    if (name.rfind("ktl_21-1-102-0_", 0) == 0) second = name;
  }
  ASSERT_FALSE(first.empty()) << arrived;
  ASSERT_FALSE(second.empty()) << arrived;
  fs::create_directories(root + "/saved");
  fs::copy(hub.Inbound(), root + "/saved");

  std::string tossed = League(hub, "toss");
  ASSERT_NE(tossed.find("rc=0"), std::string::npos) << tossed;
  EXPECT_TRUE(fs::exists(hub.Outbound() + "/00010065.hlo")) << tossed;
  EXPECT_TRUE(fs::exists(hub.Outbound() + "/00010066.hlo")) << tossed;
  for (Board* member : {&one, &two}) {
    ASSERT_NO_FATAL_FAILURE(Poll(*member));
    std::string memberToss = League(*member, "toss");
    ASSERT_NE(memberToss.find("rc=0"), std::string::npos) << memberToss;
  }

  const std::vector<std::string> order = {"Bo Zed",      "Caf\xC3\xA9 du Modem", "50",
                                          "Ann Example", "The Loopback BBS",     "10"};
  for (Board* member : {&one, &two}) {
    EXPECT_TRUE(InOrder(DoorStandings(*member), order)) << member->name;
    // The bulletins are CP437, as the BBS shows them; copies go where LEAGUE.CFG says.
    std::string plain = ReadTextFile(member->dir + "/LEAGUE.BLT");
    EXPECT_TRUE(InOrder(plain, {"KTL League Standings", "Bo Zed", "Caf\x82 du Modem", "50",
                                "Ann Example", "The Loopback BBS", "10"}))
        << member->name;
    EXPECT_EQ(ReadTextFile(member->dir + "/gen/LEAGUE.BLT"), plain);
    EXPECT_TRUE(InOrder(ReadTextFile(member->dir + "/gen/LEAGUEG.BLT"), {"Bo Zed", "Ann Example"}));
    std::string shown = League(*member, "show");
    EXPECT_TRUE(InOrder(shown, {"1  Bo Zed", "Caf\xC3\xA9 du Modem", "50", "2  Ann Example"}))
        << shown;
  }
  std::string status = League(hub, "status");
  EXPECT_TRUE(InOrder(status, {"Member 21:1/101@fsxnet: The Loopback BBS, last packet ",
                               "Member 21:1/102@fsxnet: Caf\xC3\xA9 du Modem, last packet "}))
      << status;

  // A replayed packet changes nothing; a corrupt one goes to bad/ with a report.
  std::string store = ReadTextFile(hub.dir + "/LEAGUE.HUB");
  std::string hubState = ReadTextFile(hub.dir + "/LEAGUE.STA");
  fs::copy_file(root + "/saved/" + first, hub.Inbound() + "/" + first);
  std::string corrupt = ReadTextFile(root + "/saved/" + second);
  corrupt.replace(corrupt.find("score 50"), 8, "score 99");
  WriteTextFile(hub.Inbound() + "/ktl_21-1-102-0_7.lsc", corrupt);
  SystemLog();
  std::string again = League(hub, "toss");
  ASSERT_NE(again.find("rc=0"), std::string::npos) << again;
  EXPECT_NE(
      again.find("bad league packet " + hub.Inbound() + "/ktl_21-1-102-0_7.lsc (bad checksum)"),
      std::string::npos)
      << again;
  EXPECT_EQ(ReadTextFile(hub.dir + "/LEAGUE.HUB"), store);
  EXPECT_EQ(ReadTextFile(hub.dir + "/LEAGUE.STA").substr(0, hubState.find("last-toss")),
            hubState.substr(0, hubState.find("last-toss")));
  EXPECT_TRUE(fs::exists(hub.dir + "/bad/ktl_21-1-102-0_7.lsc"));
  EXPECT_TRUE(fs::is_empty(hub.Inbound()));
  EXPECT_NE(ReadTextFile(hub.dir + "/TESSEL.ERR").find("league: bad league packet"),
            std::string::npos);
  EXPECT_NE(SystemLog().find("league: bad league packet"), std::string::npos);

  // Two misses a round: Ann plays again and one's round runs without it.
  ASSERT_NO_FATAL_FAILURE(PlayGame(one, "Ann Example", 2));
  EXPECT_NE(League(one, "send").find("rc=0"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(Poll(one));
  EXPECT_NE(League(hub, "toss").find("rc=0"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(Poll(one));
  EXPECT_NE(League(one, "toss").find("rc=0"), std::string::npos);
  EXPECT_TRUE(InOrder(League(one, "show"), {"Bo Zed", "50", "Ann Example", "20"}));
  EXPECT_TRUE(InOrder(League(two, "show"), {"Bo Zed", "50", "Ann Example", "10"}));
  // One poll brings two the newest standings.
  ASSERT_NO_FATAL_FAILURE(Poll(two));
  EXPECT_NE(League(two, "toss").find("rc=0"), std::string::npos);
  EXPECT_TRUE(InOrder(League(two, "show"), {"Bo Zed", "50", "Ann Example", "20"}));
  EXPECT_TRUE(
      InOrder(DoorStandings(two), {"Bo Zed", "50", "Ann Example", "The Loopback BBS", "20"}));

  if (!HasFailure())
    for (const std::string& dir : doors) fs::remove_all(dir);
}
