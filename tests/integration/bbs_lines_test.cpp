// Start-up as today's BBSes hand a caller over: the line chosen from DOOR32.SYS, "--connect" and
// the switches, telnet on it or not, and the drop file and node from the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door/door.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

const std::string kTelnetOffers = "\xff\xfb\x01\xff\xfb\x03";

std::string Door32(const std::string& commType, const std::string& handle,
                   const std::string& bbs = "Magicka BBS") {
  return drop_test::Join(
      {commType, handle, "38400", bbs, "12", "Jane Caller", "Jane", "60", "45", "1", "3"});
}

class BbsLines : public DoorTest {
 protected:
  int Start(Door& session, const std::string& tail) {
    session.identity.title = "KELVAR TRIVIA ";
    session.SetCommandTail(tail);
    return Run(session, [&] { session.DoorStartup(); });
  }
  void Config(const std::string& dropFile) {
    WriteFile("DOOR.CFG", drop_test::Join({dropFile, "Kelvar BBS", "Jane", "Doe"}));
  }
};

TEST_F(BbsLines, TheLineComesFromWhatTheBbsHandedOver) {
  // Each row names what differs from a socket line chosen without telnet.
  const struct {
    const char* bbs;
    std::string door32;
    std::string switches = "";
    std::map<int, HandleKind> handles = {};
    bool local = false;
    bool standardIo = false;
    int terminalHandle = 0;
    int socketHandle = -1;
    int connectPort = 0;
    bool telnet = false;
  } cases[] = {
      // Synchronet's intercept I/O says "local" and no handle: "/FD" names standard I/O.
      {.bbs = "Synchronet, intercept I/O",
       .door32 = Door32("0", "-1", "Synchronet BBS for Linux  Version 3.20"),
       .switches = " /FD",
       .handles = {{0, HandleKind::kTerminal}},
       .standardIo = true},
      {.bbs = "comm type 0 without a handle",
       .door32 = Door32("0", "-1"),
       .handles = {{0, HandleKind::kTerminal}},
       .local = true},
      {.bbs = "Synchronet, socket",
       .door32 = Door32("2", "5", "Synchronet BBS for Linux  Version 3.20"),
       .handles = {{5, HandleKind::kSocket}},
       .socketHandle = 5},
      {.bbs = "WWIV",
       .door32 = Door32("0", "7", "WWIV 5.9"),
       .handles = {{7, HandleKind::kSocket}},
       .socketHandle = 7,
       .telnet = true},
      {.bbs = "Magicka",
       .door32 = Door32("2", "4"),
       .handles = {{4, HandleKind::kSocket}},
       .socketHandle = 4,
       .telnet = true},
      {.bbs = "Mystic",
       .door32 = Door32("2", "0", "Mystic 1.12"),
       .handles = {{0, HandleKind::kTerminal}},
       .standardIo = true},
      {.bbs = "ENiGMA on a pty",
       .door32 = Door32("2", "-1", "ENiGMA 1/2"),
       .handles = {{0, HandleKind::kTerminal}},
       .standardIo = true},
      {.bbs = "ENiGMA, io: socket",
       .door32 = Door32("2", "-1", "ENiGMA 1/2"),
       .switches = " --connect 2300",
       .connectPort = 2300},
      {.bbs = "a closed handle on a socket on standard input",
       .door32 = Door32("2", "9"),
       .handles = {{0, HandleKind::kSocket}},
       .standardIo = true},
      {.bbs = "a terminal handle other than 0",
       .door32 = Door32("1", "6"),
       .handles = {{6, HandleKind::kTerminal}},
       .standardIo = true,
       .terminalHandle = 6},
      {.bbs = "/RAW on a socket",
       .door32 = Door32("2", "4"),
       .switches = " /RAW",
       .handles = {{4, HandleKind::kSocket}},
       .socketHandle = 4},
      {.bbs = "/TELNET on --connect",
       .door32 = Door32("2", "-1"),
       .switches = " --connect 2300 /TELNET",
       .connectPort = 2300,
       .telnet = true},
      {.bbs = "/TELNET on Synchronet's socket",
       .door32 = Door32("2", "5", "Synchronet"),
       .switches = " /TELNET",
       .handles = {{5, HandleKind::kSocket}},
       .socketHandle = 5,
       .telnet = true},
      {.bbs = "/FD before the handle",
       .door32 = Door32("2", "4"),
       .switches = " /FD",
       .handles = {{4, HandleKind::kSocket}},
       .standardIo = true},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    WriteFile("DOOR32.SYS", c.door32);
    Config("DOOR32.SYS");
    machine.handles = c.handles;
    machine.lastRequest = {};
    machine.sent.clear();
    EXPECT_EQ(Start(session, "DOOR.CFG" + c.switches), 0) << c.bbs;
    EXPECT_EQ(session.terminal.isLocal, c.local) << c.bbs;
    EXPECT_EQ(session.terminal.port.IsOpen(), !c.local) << c.bbs;
    if (c.local) continue;
    EXPECT_EQ(machine.lastRequest.standardIo, c.standardIo) << c.bbs;
    EXPECT_EQ(machine.lastRequest.terminalHandle, c.terminalHandle) << c.bbs;
    EXPECT_EQ(machine.lastRequest.socketHandle, c.socketHandle) << c.bbs;
    EXPECT_EQ(machine.lastRequest.connectPort, c.connectPort) << c.bbs;
    EXPECT_EQ(machine.sent, c.telnet ? kTelnetOffers : "") << c.bbs;
  }
}

TEST_F(BbsLines, NoUsableLineIsAFatalErrorNamingTheFileAndHandle) {
  for (const char* handle : {"-1", "8"}) {
    Door session(machine, Setup());
    WriteFile("DOOR32.SYS", Door32("2", handle));
    Config("DOOR32.SYS");
    machine.handles = {{0, HandleKind::kOther}, {8, HandleKind::kOther}};
    EXPECT_EQ(Start(session, "DOOR.CFG"), 1) << handle;
    EXPECT_NE(ReadFile("TESSEL.ERR").find("ERROR #  68  in Line 90 "), std::string::npos);
    std::string detail;
    for (int col = 1; col <= 80; ++col) detail += char(session.terminal.screen.At(22, col).ch);
    EXPECT_NE(detail.find("DOOR32.SYS names handle " + std::string(handle)), std::string::npos)
        << detail;
    EXPECT_EQ(machine.lineOpens, 0);
  }
}

TEST_F(BbsLines, AListeningSocketIsNoCallersLineAndTheReportSaysSo) {
  WriteFile("DOOR32.SYS", Door32("2", "4"));
  Config("DOOR32.SYS");
  machine.handles = {{4, HandleKind::kListeningSocket}, {0, HandleKind::kTerminal}};
  EXPECT_EQ(Start(door, "DOOR.CFG"), 1);
  EXPECT_EQ(machine.lineOpens, 0);
  EXPECT_NE(ReadFile("TESSEL.ERR").find("ERROR #  68  in Line 90 "), std::string::npos);
  ASSERT_EQ(machine.sysopReports.size(), 1u);
  EXPECT_NE(machine.sysopReports[0].find(
                "opening the caller line: DOOR32.SYS names handle 4, a listening socket: the "
                "BBS's own, where callers arrive, not the caller's connection"),
            std::string::npos)
      << machine.sysopReports[0];
}

TEST_F(BbsLines, ALocalCallWithATerminalOnStandardInputIsReported) {
  const std::string kNotice =
      "node 3: reading the drop file DOOR32.SYS: comm type 0 and no open handle, with a terminal "
      "on standard input: taken as a local call; add /FD when the BBS puts the caller on "
      "standard I/O";
  const struct {
    const char* what;
    std::string switches = "";
    HandleKind input;
    bool local;
    bool reported;
  } cases[] = {
      {"a terminal on standard input", "", HandleKind::kTerminal, true, true},
      {"nothing on standard input", "", HandleKind::kClosed, true, false},
      {"/FD", " /FD", HandleKind::kTerminal, false, false},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    WriteFile("DOOR32.SYS", Door32("0", "-1"));
    Config("DOOR32.SYS");
    machine.handles = {{0, c.input}};
    machine.sysopReports.clear();
    EXPECT_EQ(Start(session, "DOOR.CFG" + c.switches), 0) << c.what;
    EXPECT_EQ(session.terminal.isLocal, c.local) << c.what;
    EXPECT_EQ(machine.sysopReports,
              c.reported ? std::vector<std::string>{kNotice} : std::vector<std::string>{})
        << c.what;
  }
}

TEST_F(BbsLines, ASecondDoorOnANodeSaysWhichProcessHoldsIt) {
  WriteFile("DOOR32.SYS", Door32("2", "4"));
  Config("DOOR32.SYS");
  machine.handles = {{4, HandleKind::kSocket}};
  machine.doorsOnNode = {{3, {4242}}, {5, {5151}}};
  EXPECT_EQ(Start(door, "DOOR.CFG /RAW"), 0);
  EXPECT_TRUE(door.terminal.port.IsOpen());
  EXPECT_EQ(machine.sysopReports,
            std::vector<std::string>{
                "node 3: another door (process 4242) is already running on node 3 — give each "
                "door its own node (the BBS's node number, or --node N); kelvar monitor --pid PID "
                "attaches to one of them"});

  Door alone(machine, Setup());
  machine.sysopReports.clear();
  EXPECT_EQ(Start(alone, "DOOR.CFG /RAW --node 4"), 0);
  EXPECT_TRUE(machine.sysopReports.empty());
}

TEST_F(BbsLines, ADropFileAndNodeOnTheCommandLine) {
  std::filesystem::create_directory(dir + "/node7");
  WriteFile("node7/Door32.Sys", Door32("2", "4"));
  machine.handles = {{4, HandleKind::kSocket}};
  // Line 1 is not read when --dropfile gives the path; its own case is kept.
  Config("NOWHERE.SYS");
  EXPECT_EQ(Start(door, "DOOR.CFG --dropfile " + dir + "/node7/Door32.Sys --node 7"), 0);
  EXPECT_EQ(door.ctx.dropFilePath, dir + "/node7/Door32.Sys");
  EXPECT_EQ(door.ctx.dropFileKind, DropFileKind::Door32Sys);
  EXPECT_EQ(door.ctx.nodeNumber, 7);

  // --node fills %NODE% in line 1.
  Door session(machine, Setup());
  Config("NODE%NODE%/DOOR32.SYS");
  EXPECT_EQ(Start(session, "DOOR.CFG --node 7"), 0);
  EXPECT_EQ(session.ctx.dropFilePath, "NODE7/DOOR32.SYS");
  EXPECT_EQ(session.ctx.fullName, "Jane Caller");

  Door bad(machine, Setup());
  EXPECT_EQ(Start(bad, "DOOR.CFG --node seven"), 1);
  EXPECT_NE(ReadFile("TESSEL.ERR").find("ERROR #  5  in Line 10 "), std::string::npos)
      << ReadFile("TESSEL.ERR");
}

TEST_F(BbsLines, ForcedUtf8ConvertsFromTheFirstByte) {
  WriteFile("DOOR32.SYS", Door32("2", "4"));
  Config("DOOR32.SYS");
  machine.handles = {{4, HandleKind::kSocket}};
  EXPECT_EQ(Start(door, "DOOR.CFG /RAW /UTF8"), 0);
  EXPECT_TRUE(door.terminal.showsUtf8);
  door.terminal.port.SendString("\xc4");
  EXPECT_EQ(machine.sent, "\xe2\x94\x80");
}

}  // namespace
