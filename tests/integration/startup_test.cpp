#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text_helpers.h"
#include "core/text_screen.h"
#include "door/caller_port.h"
#include "door/door.h"
#include "dropfile/configuration.h"
#include "dropfile/door_context.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

class Startup : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Name(door);
  }
  // The names the game gives the door before start-up.
  static void Name(Door& session) {
    session.identity.title = "KELVAR TRIVIA ";
    session.identity.version = "Version 1.0";
    session.identity.shortName = "QUIZMO1";
  }
  void Config(const std::string& name, const std::string& dropFile,
              const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines = {dropFile, "  Kelvar BBS ", " Jane ", " Doe "};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(name, drop_test::Join(lines));
  }
  static int Start(Door& session, const std::string& tail) {
    session.SetCommandTail(tail);
    return Run(session, [&] { session.DoorStartup(); });
  }
  int Start(const std::string& tail) { return Start(door, tail); }
  std::string ErrorLog() const { return ReadFile("TESSEL.ERR"); }
  // Text of the session's local screen from (row, col).
  static std::string ScreenAt(const Door& session, int row, int col, size_t length) {
    std::string text;
    for (int c = col; c < col + static_cast<int>(length) && c <= TextScreen::kCols; ++c)
      text += char(session.terminal.screen.At(row, c).ch);
    return text;
  }
  std::string ScreenAt(int row, int col, size_t length) const {
    return ScreenAt(door, row, col, length);
  }
};

TEST_F(Startup, ConfigurationLineOneIsTrimmedUpperCasedAndItsTokensReplaced) {
  machine.env = {{"PCBDRIVE", "C:"}, {"PCBDIR", "\\PCB\\"}};
  Config("DOOR.CFG", "  %pcbdrive%%pcbdir%pcboard.sys  ");
  EXPECT_EQ(Start("DOOR.CFG"), 1);  // there is no such PCBOARD.SYS
  EXPECT_EQ(door.ctx.dropFilePath, "C:\\PCB\\PCBOARD.SYS");
  EXPECT_EQ(door.ctx.dropFileKind, DropFileKind::PcboardSys);
  EXPECT_EQ(door.ctx.bbsName, "Kelvar BBS");
  EXPECT_EQ(door.ctx.sysopName, "Jane Doe");
  EXPECT_NE(ErrorLog().find("ERROR #  53  in Line 50 "), std::string::npos);
}

TEST_F(Startup, LocalModeFillsTheDefaultsWithoutAConfigurationFile) {
  for (const char* tail : {"LOCAL", "DOOR.CFG LOCAL"}) {
    Door session(machine, Setup());
    Name(session);
    machine.SetNow(1994, 12, 21, 9, 5, 30);
    EXPECT_EQ(Start(session, tail), 0) << tail;
    EXPECT_TRUE(session.terminal.isLocal);
    EXPECT_EQ(session.ctx.dropFileKind, DropFileKind::None);
    EXPECT_EQ(session.ctx.fullName, "SysOp");
    EXPECT_EQ(session.ctx.firstName, "SysOp");
    EXPECT_EQ(session.ctx.bbsName, "Local");
    EXPECT_EQ(session.ctx.minutesLeftAtEntry, 999);
    EXPECT_EQ(session.ctx.timesOn, 1);
    EXPECT_EQ(session.ctx.comPort, 1);
    EXPECT_EQ(session.ctx.nodeNumber, 1);
    EXPECT_EQ(session.ctx.connectSpeed, "LOCAL");
    EXPECT_EQ(session.ctx.portSpeed, "LOCAL");
    EXPECT_EQ(session.ctx.logonTime, "09:05");
    EXPECT_EQ(session.ctx.logonMinute, 545);
    EXPECT_EQ(session.ctx.lastCallDate, "122194");
    EXPECT_TRUE(session.terminal.localDisplay);
    EXPECT_TRUE(session.terminal.ansiDetected);
    EXPECT_TRUE(session.terminal.useColor);
    EXPECT_EQ(session.timeAccount.doorStartMinute, 545);
    EXPECT_EQ(session.input.lastKeyTime, 9 * 3600 + 5 * 60 + 30);
    EXPECT_EQ(session.ctx.timeLeft, 999);
    EXPECT_EQ(machine.lineOpens, 0);
  }
}

TEST_F(Startup, ARemoteCallOpensTheLineTheCommandLineNames) {
  const struct {
    std::string tail;
    std::string configPath;  // where the configuration file lies
    bool standardIo;
    int irq;
  } cases[] = {
      {"DOOR.CFG", "DOOR.CFG", false, 0},
      {"DOOR.CFG /5", "DOOR.CFG", false, 5},
      {"DOOR.CFG /FD", "DOOR.CFG", true, 0},
      {"SUB/LOCAL/DOOR.CFG /FD", "sub/local/door.cfg", true, 0},
      {"SUB/FDOOR/DOOR.CFG", "sub/fdoor/door.cfg", false, 0},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    Name(session);
    std::filesystem::create_directories((std::filesystem::path(dir) / c.configPath).parent_path());
    Config(c.configPath, "DOOR.SYS");
    CopyFixture("dropfiles/door.sys", "door.sys");  // found under its lower-case name
    machine.lineOpens = 0;
    EXPECT_EQ(Start(session, c.tail), 0) << c.tail;
    EXPECT_EQ(session.ctx.dropFileKind, DropFileKind::DoorSys) << c.tail;
    EXPECT_FALSE(session.terminal.isLocal) << c.tail;
    EXPECT_EQ(machine.lineOpens, 1) << c.tail;
    EXPECT_EQ(machine.lastOpenStandardIo, c.standardIo) << c.tail;
    EXPECT_EQ(machine.lastOpenComPort, 1) << c.tail;
    EXPECT_EQ(session.lineSetup.irq, c.irq) << c.tail;
    EXPECT_TRUE(session.lineSetup.opened) << c.tail;
    // Standard I/O answers with the FOSSIL driver's signature.
    EXPECT_EQ(session.lineSetup.fossilStatus, c.standardIo ? CallerPort::kFossilSignature : 0)
        << c.tail;
    EXPECT_EQ(session.ctx.firstName, "JOHN") << c.tail;  // from the full name
  }
}

TEST_F(Startup, TheCarrierWatchIsArmedOnceTheLineIsOpen) {
  Config("DOOR.CFG", "DOOR.SYS");
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  door.SetCommandTail("DOOR.CFG");
  int exitCode = Run([&] {
    door.DoorStartup();
    door.ctx.securityLevel = 77;
    machine.DropCarrier();
    door.terminal.port.DataAvailable();
    ADD_FAILURE() << "the carrier loss went unnoticed";
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(drop_test::FixtureLines("dropfiles/door.sys").size(),
            drop_test::Lines(ReadFile("DOOR.SYS")).size());
  EXPECT_EQ(drop_test::Lines(ReadFile("DOOR.SYS"))[14], "77");
}

TEST_F(Startup, ADropFileThatSaysLocalLeavesThePortClosed) {
  std::vector<std::string> lines = drop_test::FixtureLines("dropfiles/door.sys");
  lines[1] = "LOCAL";
  WriteFile("DOOR.SYS", drop_test::Join(lines));
  Config("DOOR.CFG", "DOOR.SYS");
  EXPECT_EQ(Start("DOOR.CFG"), 0);
  EXPECT_TRUE(door.terminal.isLocal);
  EXPECT_EQ(machine.lineOpens, 0);
  EXPECT_FALSE(door.lineSetup.opened);
}

TEST_F(Startup, GtuserTakesPortAndNodeFromTheConfigurationFile) {
  const struct {
    std::vector<std::string> more;
    int comPort;
    int node;
  } cases[] = {
      {{"2", "5"}, 2, 5},
      {{"0", "-3"}, 1, 1},
      {{"3"}, 3, 0},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    Name(session);
    CopyFixture("dropfiles/gtuser.bbs", "GTUSER.BBS");
    Config("DOOR.CFG", "GTUSER.BBS", c.more);
    Start(session, "DOOR.CFG");
    EXPECT_EQ(session.ctx.dropFileKind, DropFileKind::GtuserBbs);
    EXPECT_EQ(session.ctx.comPort, c.comPort);
    EXPECT_EQ(session.ctx.nodeNumber, c.node);
  }
}

TEST_F(Startup, WithoutAConfigurationFileNameTheBannerShowsForThreeSeconds) {
  EXPECT_EQ(Start(""), 1);
  EXPECT_EQ(ScreenAt(20, 20, 41), "No Configuration file has been specified!");
  EXPECT_NE(ScreenRow(8).find('#'), std::string::npos);
  EXPECT_EQ(door.terminal.screen.At(8, 20).attr, 0xCF);  // blinking bright white on red
  EXPECT_NEAR(machine.ElapsedSeconds(), 3, 0.1);
  EXPECT_EQ(machine.beeps, 1);
  EXPECT_FALSE(Exists("TESSEL.ERR"));
}

TEST_F(Startup, ADropFileOfNoKnownKindShowsTheThreeConfigurationLines) {
  Config("DOOR.CFG", "C:\\BBS\\CALLER.TXT");
  EXPECT_EQ(Start("DOOR.CFG"), 1);
  EXPECT_EQ(ScreenAt(2, 1, 72),
            "Configuration error!  You must specify the path to one of the following:");
  EXPECT_EQ(ScreenAt(3, 1, 61), "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  EXPECT_EQ(ScreenAt(4, 1, 51), "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS");
  EXPECT_NEAR(machine.ElapsedSeconds(), 3, 0.1);
  EXPECT_EQ(machine.beeps, 1);
}

TEST_F(Startup, AMissingFossilDriverEndsThroughTheExitSequenceWithGoodbye) {
  machine.lineAvailable = false;
  Config("DOOR.CFG", "DOOR.SYS");
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  EXPECT_EQ(Start("DOOR.CFG /FD"), 0);
  EXPECT_EQ(ScreenAt(10, 25, 30), "Fossil driver not initialized!");
  EXPECT_EQ(ScreenAt(12, 24, 33), "Thank you for using KELVAR TRIVIA");
  EXPECT_GT(machine.ElapsedSeconds(), 4.9);
  EXPECT_FALSE(door.lineSetup.opened);
  EXPECT_TRUE(Exists("DOOR.SYS"));
  EXPECT_EQ(drop_test::Lines(ReadFile("DOOR.SYS")).size(),
            drop_test::FixtureLines("dropfiles/door.sys").size());
}

TEST_F(Startup, ASerialDeviceThatCannotBeOpenedIsLogged) {
  machine.lineAvailable = false;
  Config("DOOR.CFG", "DOOR.SYS");
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  EXPECT_EQ(Start("DOOR.CFG"), 1);
  EXPECT_NE(ErrorLog().find("ERROR #  68  in Line 90 "), std::string::npos);
  EXPECT_EQ(ReadFile("DOOR.SYS"), drop_test::Fixture("dropfiles/door.sys"));
}

// The lines of a drop file as a BBS writes them, with CR LF or LF ends.
std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The drop files today's BBSes write for a door on standard I/O: each call is remote, and the file
// goes back under its own name, as long as it came, with the lines the door passes on as read.
TEST_F(Startup, EachRealBbsDropFileIsARemoteCallThatGoesBackAsItCame) {
  const struct {
    const char* bbs;
    const char* fixture;
    const char* fileName;  // as the BBS names it in the node directory
    const char* configured;
    const char* fullName;
    int16_t minutesLeft;
    int16_t logonMinute;
    size_t linesBack;
    std::vector<size_t> asRead;  // lines that come back exactly as the BBS wrote them
  } cases[] = {
      {"WWIV",
       "wwiv_callinfo.bbs",
       "CALLINFO.BBS",
       "CALLINFO.BBS",
       "Dan Hart",
       87,
       0,
       36,
       {1, 2, 4, 5, 10, 11, 16, 18, 24, 27, 28, 29, 31}},
      {"Maximus NG",
       "maximus_door.sys",
       "Door.Sys",
       "DOOR.SYS",
       "Ann Lee",
       45,
       600,
       31,
       {1, 2, 15, 18, 19, 29, 31}},
      {"Mystic",
       "mystic_door.sys",
       "door.sys",
       "DOOR.SYS",
       "Sam Brown",
       59,
       552,
       52,
       {1, 2, 18, 19, 33, 34, 35, 39, 40, 44, 46}},
      {"Mystic",
       "mystic_dorinfo1.def",
       "dorinfo1.def",
       "DORINFO1.DEF",
       "g00r00",
       59,
       600,
       13,
       {1, 2, 3, 4, 5, 6, 7, 8, 13}},
      {"ENiGMA",
       "enigma_door.sys",
       "DOOR.SYS",
       "DOOR.SYS",
       "Pat Quinn",
       256,
       795,
       52,
       {1, 2, 18, 19, 31, 33, 34, 35, 42, 44}},
      {"Magicka",
       "magicka_door.sys",
       "door.sys",
       "DOOR.SYS",
       "Lee Chan",
       60,
       0,
       52,
       {1, 2, 18, 19, 33, 34, 35, 36, 39, 40, 46, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bbs) + " " + c.fileName);
    Door session(machine, Setup());
    Name(session);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      std::filesystem::remove(entry.path());
    CopyFixture("dropfiles/" + std::string(c.fixture), c.fileName);
    Config("DOOR.CFG", c.configured);
    session.SetCommandTail("DOOR.CFG /FD");
    machine.lineOpens = 0;
    ASSERT_EQ(Run(session,
                  [&] {
                    session.DoorStartup();
                    EXPECT_FALSE(session.terminal.isLocal);
                    EXPECT_EQ(session.ctx.timeLeft, session.ctx.minutesLeftAtEntry);
                    session.ExitDoor(Goodbye::kSkip);
                  }),
              0);
    EXPECT_EQ(machine.lineOpens, 1);
    EXPECT_TRUE(machine.lastOpenStandardIo);
    EXPECT_EQ(session.ctx.fullName, c.fullName);
    EXPECT_EQ(session.ctx.minutesLeftAtEntry, c.minutesLeft);
    EXPECT_EQ(session.ctx.logonMinute, c.logonMinute);

    std::vector<std::string> read =
        TextLines(drop_test::Fixture(std::string("dropfiles/") + c.fixture));
    std::vector<std::string> back = drop_test::Lines(ReadFile(c.fileName));
    EXPECT_EQ(back.size(), c.linesBack);
    for (size_t n : c.asRead) {
      ASSERT_LE(n, back.size());
      EXPECT_EQ(back[n - 1], Trim(read[n - 1])) << "line " << n;
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2u);  // the configuration file and the drop file, under its own name
  }
}

// Only a drop file that says so makes the call local. With "/FD" any other port leaves the caller
// on standard I/O; on a serial line the port names the COM device, and a port that names none is
// a device error, never a local call.
TEST_F(Startup, TheDropFilePortDecidesLocalOnlyWhenItIsZero) {
  // Each row names what differs from a remote call that opens the serial line.
  const struct {
    const char* tail;
    const char* port;
    int exitCode = 0;
    bool isLocal = false;
    int opens = 1;
    bool standardIo = false;
    int comPort = 0;
  } cases[] = {
      {.tail = "DOOR.CFG /FD", .port = "COM17:", .standardIo = true, .comPort = 17},
      {.tail = "DOOR.CFG /FD", .port = "1", .standardIo = true, .comPort = 1},
      {.tail = "DOOR.CFG /FD", .port = "", .standardIo = true},
      {.tail = "DOOR.CFG /FD", .port = "TELNET", .standardIo = true},
      {.tail = "DOOR.CFG /FD", .port = "COM0:", .isLocal = true, .opens = 0},
      {.tail = "DOOR.CFG /FD", .port = "0", .isLocal = true, .opens = 0},
      {.tail = "DOOR.CFG", .port = "2", .comPort = 2},
      {.tail = "DOOR.CFG", .port = "COM17:", .comPort = 17},
      {.tail = "DOOR.CFG", .port = "COM0", .isLocal = true, .opens = 0},
      {.tail = "DOOR.CFG", .port = "", .exitCode = 1, .opens = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + " port \"" + c.port + "\"");
    Door session(machine, Setup());
    Name(session);
    std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
    std::vector<std::string> lines = drop_test::FixtureLines("dropfiles/door.sys");
    lines[0] = c.port;
    WriteFile("DOOR.SYS", drop_test::Join(lines));
    Config("DOOR.CFG", "DOOR.SYS");
    machine.lineOpens = 0;
    machine.lastOpenStandardIo = false;
    machine.lastOpenComPort = 0;
    EXPECT_EQ(Start(session, c.tail), c.exitCode);
    EXPECT_EQ(session.terminal.isLocal, c.isLocal);
    EXPECT_EQ(machine.lineOpens, c.opens);
    EXPECT_EQ(machine.lastOpenStandardIo, c.standardIo);
    if (!c.standardIo) {
      EXPECT_EQ(machine.lastOpenComPort, c.comPort);
    }
    EXPECT_EQ(session.ctx.comPort, c.comPort);
    EXPECT_EQ(session.ctx.comPortName, c.port);
    if (c.exitCode != 0) {
      EXPECT_NE(ErrorLog().find("ERROR #  68  in Line 90 "), std::string::npos) << ErrorLog();
      EXPECT_EQ(ReadFile("DOOR.SYS"), drop_test::Join(lines));
    }
  }
}

// A DOOR.SYS cut short after three lines would go back with level 0 and no minutes: it is refused
// with the file's name and its line counts, logged, and left exactly as it was.
TEST_F(Startup, ACutShortDoorSysIsRefusedAndLeftUntouched) {
  std::vector<std::string> lines = drop_test::FixtureLines("dropfiles/door.sys");
  lines.resize(3);
  const std::string bytes = drop_test::Join(lines);
  WriteFile("DOOR.SYS", bytes);
  Config("DOOR.CFG", "DOOR.SYS");
  EXPECT_EQ(Start("DOOR.CFG /FD"), 1);
  EXPECT_EQ(ReadFile("DOOR.SYS"), bytes);
  EXPECT_EQ(ErrorLog().rfind("Tessel: ERROR #  62  in Line 30  ON ", 0), 0u) << ErrorLog();
  EXPECT_EQ(ScreenAt(20, 20, 14), "Input Past End");
  EXPECT_EQ(ScreenAt(22, 1, 62), "DOOR.SYS has 3 lines; the caller's minutes left are on line 19");
  EXPECT_EQ(machine.lineOpens, 0);
}

TEST_F(Startup, AConfigurationFileMissingOrShortIsAFatalError) {
  const struct {
    const char* what;
    std::vector<std::string> lines;  // empty: no file at all
    const char* logged;
  } cases[] = {
      {"missing", {}, "ERROR #  53  in Line 10 "},
      {"three lines", {"DOOR.SYS", "BBS", "JANE"}, "ERROR #  62  in Line 10 "},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    Name(session);
    std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
    std::filesystem::remove(std::filesystem::path(dir) / "DOOR.CFG");
    if (!c.lines.empty()) WriteFile("DOOR.CFG", drop_test::Join(c.lines));
    EXPECT_EQ(Start(session, "DOOR.CFG"), 1) << c.what;
    EXPECT_NE(ErrorLog().find(c.logged), std::string::npos) << c.what << ": " << ErrorLog();
  }
}

}  // namespace
