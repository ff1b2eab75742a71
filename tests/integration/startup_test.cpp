#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs/configuration.h"
#include "bbs/door_context.h"
#include "bbs/door_startup.h"
#include "door/exit_door.h"
#include "game/program_state.h"
#include "platform/dos_environment.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "serial/serial_port.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

class Startup : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.doorTitle = "KELVAR TRIVIA ";
    door.doorVersion = "Version 1.0";
    door.doorShortName = "QUIZMO1";
  }
  void Config(const std::string& name, const std::string& dropFile,
              const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines = {dropFile, "  Kelvar BBS ", " Jane ", " Doe "};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(name, JoinLines(lines));
  }
  int Start(const std::string& tail) {
    SetCommandTailText(tail);
    return Run(DoorStartup);
  }
  std::string ErrorLog() const { return ReadFile("TESSEL.ERR"); }
  // Text of the local screen from (row, col).
  static std::string ScreenAt(int row, int col, size_t length) {
    return ScreenRow(row).substr(static_cast<size_t>(col - 1), length);
  }
};

TEST_F(Startup, EnvironmentTokensAreReplacedOnceEach) {
  machine.env = {{"PCBDRIVE", "C:"}, {"PCBDIR", "\\PCB\\"}, {"WCNODEID", "n3"}};
  const struct {
    std::string path;
    std::string replaced;
  } cases[] = {
      {"%PCBDRIVE%%PCBDIR%PCBOARD.SYS", "C:\\PCB\\PCBOARD.SYS"},
      {"\\NODE%WCNODEID%\\DOOR.SYS", "\\NODEn3\\DOOR.SYS"},  // the value is not upper-cased
      {"\\BBS%PCBNODE%\\DOOR.SYS", "\\BBS\\DOOR.SYS"},       // an unset variable removes it
      {"%PCBDIR%X%PCBDIR%", "\\PCB\\X%PCBDIR%"},
      {"%PCBDIR", "%PCBDIR"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceEnvironmentTokens(c.path), c.replaced) << c.path;
}

TEST_F(Startup, ConfigurationLineOneIsTrimmedUpperCasedAndItsTokensReplaced) {
  machine.env = {{"PCBDRIVE", "C:"}, {"PCBDIR", "\\PCB\\"}};
  Config("DOOR.CFG", "  %pcbdrive%%pcbdir%pcboard.sys  ");
  EXPECT_EQ(Start("DOOR.CFG"), 1);  // there is no such PCBOARD.SYS
  EXPECT_EQ(door.dropFilePath, "C:\\PCB\\PCBOARD.SYS");
  EXPECT_EQ(door.dropFileKind, DropFileKind::PcboardSys);
  EXPECT_EQ(door.bbsName, "Kelvar BBS");
  EXPECT_EQ(door.sysopName, "Jane Doe");
  EXPECT_NE(ErrorLog().find("ERROR #  53  in Line 50 "), std::string::npos);
}

TEST_F(Startup, TheEndOfTheDropFilePathChoosesTheReader) {
  const struct {
    std::string path;
    DropFileKind kind;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", DropFileKind::PcboardSys},
      {"C:\\PCB\\USERS.SYS", DropFileKind::UsersSys},
      {"/BBS/NODE1/DOOR.SYS", DropFileKind::DoorSys},
      {"CALLINFO.BBS", DropFileKind::CallinfoBbs},
      {"C:\\RA\\DORINFO1.DEF", DropFileKind::DorinfoDef},
      {"\\DORINFO\\A.B", DropFileKind::DorinfoDef},  // anywhere in the last 12 characters
      {"\\DORINFO\\AB.CD", DropFileKind::None},
      {"SFDOORS.DAT", DropFileKind::SfdoorsDat},
      {"USERINFO.DAT", DropFileKind::UserinfoDat},
      {"GTUSER.BBS", DropFileKind::GtuserBbs},
      {"TRIBBS.SYS", DropFileKind::TribbsSys},
      {"XPCBOARD.SYS", DropFileKind::PcboardSys},
      {"CBOARD.SYS", DropFileKind::None},
      {"DOOR.SYS.BAK", DropFileKind::None},
      {"door.sys", DropFileKind::None},  // the path is upper-cased before the test
      {"", DropFileKind::None},
  };
  for (const auto& c : cases) EXPECT_EQ(DropFileKindFor(c.path), c.kind) << c.path;
}

TEST_F(Startup, LocalModeFillsTheDefaultsWithoutAConfigurationFile) {
  for (const char* tail : {"LOCAL", "DOOR.CFG LOCAL"}) {
    ResetProgramState();
    machine.SetNow(1994, 12, 21, 9, 5, 30);
    EXPECT_EQ(Start(tail), 0) << tail;
    EXPECT_EQ(door.isLocal, 1);
    EXPECT_EQ(door.dropFileKind, DropFileKind::None);
    EXPECT_EQ(door.fullName, "SysOp");
    EXPECT_EQ(door.firstName, "SysOp");
    EXPECT_EQ(door.bbsName, "Local");
    EXPECT_EQ(door.minutesLeftAtEntry, 999);
    EXPECT_EQ(door.timesOn, 1);
    EXPECT_EQ(door.comPort, 1);
    EXPECT_EQ(door.nodeNumber, 1);
    EXPECT_EQ(door.connectSpeed, "LOCAL");
    EXPECT_EQ(door.portSpeed, "LOCAL");
    EXPECT_EQ(door.logonTime, "09:05");
    EXPECT_EQ(door.logonMinute, 545);
    EXPECT_EQ(door.lastCallDate, "122194");
    EXPECT_EQ(door.localDisplay, kTrue);
    EXPECT_EQ(door.ansiDetected, kTrue);
    EXPECT_EQ(door.useColor, kTrue);
    EXPECT_EQ(door.doorStartMinute, 545);
    EXPECT_EQ(door.lastKeyTime, 9 * 3600 + 5 * 60 + 30);
    EXPECT_EQ(door.timeLeft, 999);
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
    ResetProgramState();
    std::filesystem::create_directories((std::filesystem::path(dir) / c.configPath).parent_path());
    Config(c.configPath, "DOOR.SYS");
    CopyFixture("dropfiles/door.sys", "door.sys");  // found under its lower-case name
    machine.lineOpens = 0;
    EXPECT_EQ(Start(c.tail), 0) << c.tail;
    EXPECT_EQ(door.dropFileKind, DropFileKind::DoorSys) << c.tail;
    EXPECT_EQ(door.isLocal, 0) << c.tail;
    EXPECT_EQ(machine.lineOpens, 1) << c.tail;
    EXPECT_EQ(machine.lastOpenStandardIo, c.standardIo) << c.tail;
    EXPECT_EQ(machine.lastOpenComPort, 1) << c.tail;
    EXPECT_EQ(door.irq, c.irq) << c.tail;
    EXPECT_TRUE(door.portOpened) << c.tail;
    EXPECT_EQ(door.firstName, "JOHN") << c.tail;  // from the full name
  }
}

TEST_F(Startup, TheCarrierWatchIsArmedOnceTheLineIsOpen) {
  Config("DOOR.CFG", "DOOR.SYS");
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  SetCommandTailText("DOOR.CFG");
  int exitCode = Run([&] {
    DoorStartup();
    door.securityLevel = 77;
    machine.DropCarrier();
    SerialPort::DataAvailable();
    ADD_FAILURE() << "the carrier loss went unnoticed";
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(DropFixtureLines("door.sys").size(), SplitLines(ReadFile("DOOR.SYS")).size());
  EXPECT_EQ(SplitLines(ReadFile("DOOR.SYS"))[14], "77");
}

TEST_F(Startup, ADropFileThatSaysLocalLeavesThePortClosed) {
  std::vector<std::string> lines = DropFixtureLines("door.sys");
  lines[1] = "LOCAL";
  WriteFile("DOOR.SYS", JoinLines(lines));
  Config("DOOR.CFG", "DOOR.SYS");
  EXPECT_EQ(Start("DOOR.CFG"), 0);
  EXPECT_EQ(door.isLocal, 1);
  EXPECT_EQ(machine.lineOpens, 0);
  EXPECT_FALSE(door.portOpened);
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
    ResetProgramState();
    CopyFixture("dropfiles/gtuser.bbs", "GTUSER.BBS");
    Config("DOOR.CFG", "GTUSER.BBS", c.more);
    Start("DOOR.CFG");
    EXPECT_EQ(door.dropFileKind, DropFileKind::GtuserBbs);
    EXPECT_EQ(door.comPort, c.comPort);
    EXPECT_EQ(door.nodeNumber, c.node);
  }
}

TEST_F(Startup, WithoutAConfigurationFileNameTheBannerShowsForThreeSeconds) {
  EXPECT_EQ(Start(""), 1);
  EXPECT_EQ(ScreenAt(20, 20, 41), "No Configuration file has been specified!");
  EXPECT_NE(ScreenRow(8).find('#'), std::string::npos);
  EXPECT_EQ(localScreen.At(8, 20).attr, 0xCF);  // blinking bright white on red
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

TEST_F(Startup, AnOldDosShowsItsMessageThenTheExitSequenceFindsNoDropFile) {
  dosVersion = {2, 11};
  machine.limitSeconds = 2;  // stop inside the three-second pause, while the message shows
  SetCommandTailText("DOOR.CFG");
  EXPECT_THROW(Run(DoorStartup), VirtualTimeLimit);
  EXPECT_EQ(ScreenAt(2, 1, 52), "This program requires the use of DOS 3.x and above!!");

  ResetProgramState();
  dosVersion = {2, 11};
  machine.limitSeconds = 60;
  EXPECT_EQ(Start("DOOR.CFG"), 0);
  EXPECT_EQ(ScreenAt(20, 20, 27), "Error writing System File!!");
  EXPECT_NE(ScreenRow(8).find('#'), std::string::npos);
}

TEST_F(Startup, AMissingFossilDriverEndsThroughTheExitSequenceWithGoodbye) {
  machine.lineAvailable = false;
  Config("DOOR.CFG", "DOOR.SYS");
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  EXPECT_EQ(Start("DOOR.CFG /FD"), 0);
  EXPECT_EQ(ScreenAt(10, 25, 30), "Fossil driver not initialized!");
  EXPECT_EQ(ScreenAt(12, 24, 33), "Thank you for using KELVAR TRIVIA");
  EXPECT_GT(machine.ElapsedSeconds(), 4.9);
  EXPECT_FALSE(door.portOpened);
  EXPECT_TRUE(Exists("DOOR.SYS"));
  EXPECT_EQ(SplitLines(ReadFile("DOOR.SYS")).size(), DropFixtureLines("door.sys").size());
}

TEST_F(Startup, ASerialDeviceThatCannotBeOpenedIsLogged) {
  machine.lineAvailable = false;
  Config("DOOR.CFG", "DOOR.SYS");
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  EXPECT_EQ(Start("DOOR.CFG"), 1);
  EXPECT_NE(ErrorLog().find("ERROR #  68  in Line 90 "), std::string::npos);
  EXPECT_EQ(ReadFile("DOOR.SYS"), DropFixture("door.sys"));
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
    ResetProgramState();
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      std::filesystem::remove(entry.path());
    CopyFixture("dropfiles/" + std::string(c.fixture), c.fileName);
    Config("DOOR.CFG", c.configured);
    SetCommandTailText("DOOR.CFG /FD");
    machine.lineOpens = 0;
    ASSERT_EQ(Run([] {
                DoorStartup();
                EXPECT_EQ(door.isLocal, 0);
                EXPECT_EQ(door.timeLeft, door.minutesLeftAtEntry);
                ExitDoor("N");
              }),
              0);
    EXPECT_EQ(machine.lineOpens, 1);
    EXPECT_TRUE(machine.lastOpenStandardIo);
    EXPECT_EQ(door.fullName, c.fullName);
    EXPECT_EQ(door.minutesLeftAtEntry, c.minutesLeft);
    EXPECT_EQ(door.logonMinute, c.logonMinute);

    std::vector<std::string> read = TextLines(DropFixture(c.fixture));
    std::vector<std::string> back = SplitLines(ReadFile(c.fileName));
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
  const struct {
    const char* tail;
    const char* port;
    int exitCode;
    int16_t isLocal;
    int opens;
    bool standardIo;
    int comPort;
  } cases[] = {
      {"DOOR.CFG /FD", "COM17:", 0, 0, 1, true, 17}, {"DOOR.CFG /FD", "1", 0, 0, 1, true, 1},
      {"DOOR.CFG /FD", "", 0, 0, 1, true, 0},        {"DOOR.CFG /FD", "TELNET", 0, 0, 1, true, 0},
      {"DOOR.CFG /FD", "COM0:", 0, 1, 0, false, 0},  {"DOOR.CFG /FD", "0", 0, 1, 0, false, 0},
      {"DOOR.CFG", "2", 0, 0, 1, false, 2},          {"DOOR.CFG", "COM17:", 0, 0, 1, false, 17},
      {"DOOR.CFG", "COM0", 0, 1, 0, false, 0},       {"DOOR.CFG", "", 1, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + " port \"" + c.port + "\"");
    ResetProgramState();
    std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
    std::vector<std::string> lines = DropFixtureLines("door.sys");
    lines[0] = c.port;
    WriteFile("DOOR.SYS", JoinLines(lines));
    Config("DOOR.CFG", "DOOR.SYS");
    machine.lineOpens = 0;
    machine.lastOpenStandardIo = false;
    machine.lastOpenComPort = 0;
    EXPECT_EQ(Start(c.tail), c.exitCode);
    EXPECT_EQ(door.isLocal, c.isLocal);
    EXPECT_EQ(machine.lineOpens, c.opens);
    EXPECT_EQ(machine.lastOpenStandardIo, c.standardIo);
    if (!c.standardIo) {
      EXPECT_EQ(machine.lastOpenComPort, c.comPort);
    }
    EXPECT_EQ(door.comPort, c.comPort);
    EXPECT_EQ(door.comPortName, c.port);
    if (c.exitCode != 0) {
      EXPECT_NE(ErrorLog().find("ERROR #  68  in Line 90 "), std::string::npos) << ErrorLog();
      EXPECT_EQ(ReadFile("DOOR.SYS"), JoinLines(lines));
    }
  }
}

// A DOOR.SYS cut short after three lines would go back with level 0 and no minutes: it is refused
// with the file's name and its line counts, logged, and left exactly as it was.
TEST_F(Startup, ACutShortDoorSysIsRefusedAndLeftUntouched) {
  std::vector<std::string> lines = DropFixtureLines("door.sys");
  lines.resize(3);
  const std::string bytes = JoinLines(lines);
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
    ResetProgramState();
    std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
    std::filesystem::remove(std::filesystem::path(dir) / "DOOR.CFG");
    if (!c.lines.empty()) WriteFile("DOOR.CFG", JoinLines(c.lines));
    EXPECT_EQ(Start("DOOR.CFG"), 1) << c.what;
    EXPECT_NE(ErrorLog().find(c.logged), std::string::npos) << c.what << ": " << ErrorLog();
  }
}

}  // namespace
