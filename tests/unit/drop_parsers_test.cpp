#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door_context.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/drop_file.h"
#include "dropfile/gtuser_bbs.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/tribbs_sys.h"
#include "dropfile/userinfo_dat.h"
#include "support/drop_fixtures.h"

namespace {

using drop_test::Fixture;
using drop_test::FixtureLines;
using drop_test::Join;
using drop_test::Parser;
using drop_test::ParseUserinfoOverDoorSys;
using drop_test::Read;
using drop_test::ReadAt;

// The fixture with some lines replaced (line number, text); a line past the end is added.
std::string Changed(const std::string& fixture,
                    const std::vector<std::pair<size_t, std::string>>& changes) {
  std::vector<std::string> lines = FixtureLines("dropfiles/" + fixture);
  for (const auto& [n, text] : changes) {
    if (lines.size() < n) lines.resize(n);
    lines[n - 1] = text;
  }
  return Join(lines);
}

TEST(DropReaders, DoorSysFillsTheContext) {
  DoorContext ctx = Read(ParseDoorSys, "DOOR.SYS", Fixture("dropfiles/door.sys"));
  EXPECT_EQ(ctx.dropFileKind, DropFileKind::DoorSys);
  EXPECT_EQ(ctx.comPortName, "COM1:");
  EXPECT_EQ(ctx.comPort, 1);
  EXPECT_EQ(ctx.connectSpeed, "38400");
  EXPECT_EQ(ctx.parity, 8);
  EXPECT_EQ(ctx.nodeNumber, 2);
  EXPECT_TRUE(ctx.localDisplay);
  EXPECT_FALSE(ctx.printerOn);
  EXPECT_TRUE(ctx.pageBell);
  EXPECT_FALSE(ctx.callerAlarm);
  EXPECT_EQ(ctx.fullName, "JOHN SMITH");
  EXPECT_EQ(ctx.securityLevel, 100);
  EXPECT_EQ(ctx.lastCallDate, "12-19-94");
  EXPECT_EQ(ctx.minutesLeftAtEntry, 60);
  EXPECT_EQ(ctx.graphicsMode, "GR");
  EXPECT_TRUE(ctx.useColor);
  EXPECT_EQ(ctx.birthDate, "01/15/60");
  EXPECT_EQ(ctx.alias, "JOHNNY");
  EXPECT_TRUE(ctx.errorCorrected);
  EXPECT_EQ(ctx.logonTime, "09:45");
  EXPECT_EQ(ctx.logonMinute, 9 * 60 + 45);
  EXPECT_EQ(ctx.messagesLeft, 2);
  EXPECT_EQ(ctx.dropFileLines, 52);
}

// The port line of DOOR.SYS, CALLINFO.BBS and DORINFOx.DEF: only port 0 makes the call local;
// any other text leaves it remote with the number it names (none for a text without one), and
// the text itself is kept to go back as read.
TEST(DropReaders, OnlyPortZeroMakesTheCallLocal) {
  const struct {
    const char* port;
    int16_t comPort;
    bool local;
  } cases[] = {
      {"COM0", 0, true},     {"COM0:", 0, true},
      {"0", 0, true},        {"COM2:", 2, false},
      {"com2", 2, false},    {"2", 2, false},
      {"1", 1, false},       {"COM16:", 16, false},
      {"COM17:", 17, false}, {"", 0, false},
      {"COM:", 0, false},    {"TELNET", 0, false},
      {"COM-1", 0, false},   {"COM99999999999", 32767, false},
  };
  const struct {
    const char* fixture;
    const char* path;
    size_t line;
    Parser parser;
  } formats[] = {
      {"door.sys", "DOOR.SYS", 1, ParseDoorSys},
      {"callinfo.bbs", "CALLINFO.BBS", 29, ParseCallinfoBbs},
      {"dorinfo1.def", "DORINFO1.DEF", 4, ParseDorinfoDef},
  };
  for (const auto& f : formats) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.path) + " port \"" + c.port + "\"");
      DoorContext ctx = Read(f.parser, f.path, Changed(f.fixture, {{f.line, c.port}}));
      EXPECT_EQ(ctx.comPort, c.comPort);
      EXPECT_EQ(ctx.comPortName, c.port);
      EXPECT_EQ(ctx.connectSpeed == "LOCAL", c.local) << ctx.connectSpeed;
      EXPECT_EQ(ctx.isLocal, c.local);
    }
  }
}

// The logon time of DOOR.SYS line 44 in 24-hour or 12-hour form; the text itself is kept.
TEST(DropReaders, DoorSysLogonTimesInEitherClock) {
  const struct {
    const char* line44;
    int16_t minute;
  } cases[] = {
      {"09:45", 585},  {"21:10", 1270},   {"01:15 PM", 795}, {"01:15 AM", 75},
      {"12:05 AM", 5}, {"12:30 pm", 750}, {"11:59AM", 719},  {"9:45", 585},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line44);
    DoorContext ctx = Read(ParseDoorSys, "DOOR.SYS", Changed("door.sys", {{44, c.line44}}));
    EXPECT_EQ(ctx.logonTime, c.line44);
    EXPECT_EQ(ctx.logonMinute, c.minute);
  }
}

TEST(DropReaders, DoorSysGraphicsWording) {
  const struct {
    const char* line;
    const char* mode;
    bool color;
  } cases[] = {{"gr", "GR", true}, {"RIP", "RIP", true}, {"NG", "NG", false}, {"", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    DoorContext ctx = Read(ParseDoorSys, "DOOR.SYS", Changed("door.sys", {{20, c.line}}));
    EXPECT_EQ(ctx.graphicsMode, c.mode);
    EXPECT_EQ(ctx.useColor, c.color);
  }
}

TEST(DropReaders, ShortDoorSysReadsTheMissingLinesAsEmpty) {
  std::vector<std::string> lines = FixtureLines("dropfiles/door.sys");
  lines.resize(31);
  DoorContext ctx = Read(ParseDoorSys, "DOOR.SYS", Join(lines));
  EXPECT_EQ(ctx.dailyDownloadKLimit, 2048);
  EXPECT_EQ(ctx.birthDate, "");
  EXPECT_EQ(ctx.alias, "");
  EXPECT_EQ(ctx.filesToday, 0);
  EXPECT_EQ(ctx.messagesLeft, 0);
  EXPECT_EQ(ctx.logonTime, "10:00");  // the time of the read
  EXPECT_EQ(ctx.logonMinute, 600);
  EXPECT_EQ(ctx.dropFileLines, 31);
}

// Lines end at CR LF or a lone LF; a Ctrl-Z ends the file, and a lone CR belongs to its line.
TEST(DropReaders, LineEndsAndTheEndOfTheText) {
  std::vector<std::string> lines = FixtureLines("dropfiles/door.sys");
  DoorContext lf = Read(ParseDoorSys, "DOOR.SYS", Join(lines, "\n"));
  EXPECT_EQ(lf.fullName, "JOHN SMITH");
  EXPECT_EQ(lf.messagesLeft, 2);
  EXPECT_EQ(lf.dropFileLines, 52);

  lines.resize(40);
  DoorContext ctrlZ = Read(ParseDoorSys, "DOOR.SYS", Join(lines) + "\x1a" + "SAUCE00\r\n");
  EXPECT_EQ(ctrlZ.dropFileLines, 40);
  EXPECT_EQ(ctrlZ.lineText[41], "");

  lines[9] = "JOHN\rSMITH";
  EXPECT_EQ(Read(ParseDoorSys, "DOOR.SYS", Join(lines)).fullName, "JOHN\rSMITH");
}

// BBSes write 4294967295 for "unlimited": numbers are held at the limits of their fields.
TEST(DropReaders, NumbersTooLargeForTheirFieldsAreClamped) {
  DoorContext ctx =
      Read(ParseDoorSys, "DOOR.SYS",
           Changed("door.sys", {{15, "-99999999999"}, {19, "4294967295"}, {31, "4294967295"}}));
  EXPECT_EQ(ctx.securityLevel, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ctx.minutesLeftAtEntry, std::numeric_limits<int16_t>::max());
  EXPECT_EQ(ctx.dailyDownloadKLimit, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ctx.lineText[31], "4294967295");  // kept for the writer as the BBS wrote it
}

TEST(DropReaders, CallinfoFillsTheContext) {
  DoorContext ctx = Read(ParseCallinfoBbs, "CALLINFO.BBS", Fixture("dropfiles/callinfo.bbs"));
  EXPECT_EQ(ctx.dropFileKind, DropFileKind::CallinfoBbs);
  EXPECT_EQ(ctx.connectSpeed, "9600");
  EXPECT_TRUE(ctx.useColor);
  EXPECT_EQ(ctx.minutesUsed, 12);
  EXPECT_EQ(ctx.logonTime, "09:45");
  EXPECT_EQ(ctx.logonMinute, 585);
  EXPECT_EQ(ctx.lastCallDate, "12-19-94");
  EXPECT_EQ(ctx.lineText[16], "999999");
  EXPECT_EQ(ctx.comPort, 2);
  EXPECT_EQ(ctx.portSpeed, "38400");
  EXPECT_TRUE(ctx.errorCorrected);
  EXPECT_EQ(ctx.nodeNumber, 3);
  EXPECT_TRUE(ctx.localDisplay);
}

TEST(DropReaders, CallinfoSpeedCodes) {
  const struct {
    const char* code;
    const char* connectSpeed;
    bool isLocal;
  } cases[] = {{"0", "2400", false}, {"1", "300", false},      {"2", "1200", false},
               {"3", "9600", false}, {"4", "19200", false},    {"5", "LOCAL", true},
               {"6", "6", false},    {"14400", "14400", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    DoorContext ctx =
        Read(ParseCallinfoBbs, "CALLINFO.BBS", Changed("callinfo.bbs", {{2, c.code}}));
    EXPECT_EQ(ctx.connectSpeed, c.connectSpeed);
    EXPECT_EQ(ctx.isLocal, c.isLocal);
  }
}

TEST(DropReaders, CallinfoLocalLineAndNode) {
  const struct {
    std::vector<std::pair<size_t, std::string>> changes;
    const char* connectSpeed;
    int16_t node;
  } cases[] = {
      {{{28, "local"}}, "LOCAL", 3},
      {{{29, "COM0"}}, "LOCAL", 3},
      {{{35, "0"}}, "9600", 1},
      {{{35, ""}}, "9600", 1},
  };
  for (const auto& c : cases) {
    DoorContext ctx = Read(ParseCallinfoBbs, "CALLINFO.BBS", Changed("callinfo.bbs", c.changes));
    EXPECT_EQ(ctx.connectSpeed, c.connectSpeed);
    EXPECT_EQ(ctx.nodeNumber, c.node);
  }
  std::vector<std::string> lines = FixtureLines("dropfiles/callinfo.bbs");
  lines.resize(30);
  DoorContext ctx = Read(ParseCallinfoBbs, "CALLINFO.BBS", Join(lines));
  EXPECT_EQ(ctx.portSpeed, "");
  EXPECT_EQ(ctx.nodeNumber, 1);
  EXPECT_FALSE(ctx.errorCorrected);
}

TEST(DropReaders, DorinfoNodeDigitAndSpeed) {
  const struct {
    const char* path;
    const char* line5;
    int16_t node;
    const char* connectSpeed;
  } cases[] = {
      {"DORINFO1.DEF", "19200 BAUD,N,8,1", 1, "19200"},
      {"DORINFO3.DEF", "57600", 3, "57600"},
      {"C:\\BBS\\NODE7\\DORINFO4.DEF", "57600", 4, "57600"},
      {"DORINFO.DEF", "2400 BAUD", 1, "2400"},
      {"DORINFO0.DEF", "", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DoorContext ctx = Read(ParseDorinfoDef, c.path, Changed("dorinfo1.def", {{5, c.line5}}));
    EXPECT_EQ(ctx.dropFileKind, DropFileKind::DorinfoDef);
    EXPECT_EQ(ctx.nodeNumber, c.node);
    EXPECT_EQ(ctx.connectSpeed, c.connectSpeed);
    EXPECT_EQ(ctx.portSpeed, c.connectSpeed);
    EXPECT_EQ(ctx.lineText[5], c.line5);
  }
}

TEST(DropReaders, DorinfoFillsTheContext) {
  DoorContext ctx = Read(ParseDorinfoDef, "DORINFO1.DEF", Fixture("dropfiles/dorinfo1.def"));
  EXPECT_EQ(ctx.fullName, "JOHN SMITH");
  EXPECT_EQ(ctx.comPort, 1);
  EXPECT_TRUE(ctx.useColor);
  EXPECT_EQ(ctx.securityLevel, 100);
  EXPECT_EQ(ctx.minutesLeftAtEntry, 60);
  EXPECT_EQ(ctx.timesOn, 1);
  EXPECT_EQ(ctx.lastCallDate, "01-01-80");
  EXPECT_EQ(ctx.logonTime, "10:00");
  ctx = Read(ParseDorinfoDef, "DORINFO1.DEF", Changed("dorinfo1.def", {{4, "COM0"}, {10, "0"}}));
  EXPECT_EQ(ctx.connectSpeed, "LOCAL");
  EXPECT_FALSE(ctx.useColor);
  // A one-word handle leaves line 8 empty: the name is the handle, with no blank after it.
  ctx = Read(ParseDorinfoDef, "DORINFO1.DEF", Changed("dorinfo1.def", {{7, "g00r00"}, {8, ""}}));
  EXPECT_EQ(ctx.fullName, "g00r00");
  EXPECT_EQ(ctx.firstName, "g00r00");
  EXPECT_EQ(ctx.lastName, "");
}

TEST(DropReaders, SfdoorsLogonSeconds) {
  const struct {
    const char* seconds;
    const char* logonTime;
  } cases[] = {{"45296", "12:34"}, {"3725", "1:2"}, {"0", "0:0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    DoorContext ctx =
        Read(ParseSfdoorsDat, "SFDOORS.DAT", Changed("sfdoors.dat", {{15, c.seconds}}));
    EXPECT_EQ(ctx.logonTime, c.logonTime);
    EXPECT_EQ(ctx.logonMinute, 600);  // the door's start
  }
}

TEST(DropReaders, SfdoorsFillsTheContext) {
  DoorContext ctx = Read(ParseSfdoorsDat, "SFDOORS.DAT", Fixture("dropfiles/sfdoors.dat"));
  EXPECT_EQ(ctx.dropFileKind, DropFileKind::SfdoorsDat);
  EXPECT_EQ(ctx.firstName, "JOHN");
  EXPECT_EQ(ctx.connectSpeed, "38400");
  EXPECT_EQ(ctx.comPort, 1);
  EXPECT_TRUE(ctx.ansiDetected);
  EXPECT_TRUE(ctx.useColor);
  EXPECT_TRUE(ctx.errorCorrected);
  EXPECT_EQ(ctx.minutesAllowed, 90);
  EXPECT_EQ(ctx.nodeNumber, 2);
  EXPECT_EQ(ctx.lastCallDate, "12-21-94");
  EXPECT_EQ(ctx.timesOn, 1);
  ctx = Read(ParseSfdoorsDat, "SFDOORS.DAT", Changed("sfdoors.dat", {{5, "0"}, {10, "false"}}));
  EXPECT_EQ(ctx.connectSpeed, "LOCAL");
  EXPECT_FALSE(ctx.ansiDetected);
}

TEST(DropReaders, UserinfoOverridesTheDoorSysBesideIt) {
  DoorContext ctx =
      Read(ParseUserinfoOverDoorSys, "USERINFO.DAT", Fixture("dropfiles/userinfo.dat"));
  EXPECT_EQ(ctx.dropFileKind, DropFileKind::UserinfoDat);
  EXPECT_EQ(ctx.fullName, "JOHN Q SMITH");
  EXPECT_EQ(ctx.connectSpeed, "14400");
  EXPECT_EQ(ctx.minutesLeftAtEntry, 45);
  EXPECT_EQ(ctx.logonTime, "09:50");
  EXPECT_EQ(ctx.alias, "JQS");
  EXPECT_EQ(ctx.lastConference, 3);
  EXPECT_EQ(ctx.lineText[39], "Y");
  // From the DOOR.SYS.
  EXPECT_EQ(ctx.comPort, 1);
  EXPECT_EQ(ctx.securityLevel, 100);
  EXPECT_EQ(ctx.city, "SPRINGFIELD, IL");
}

TEST(DropReaders, TheDoorSysOfAUserinfoDatIsInItsDirectory) {
  EXPECT_EQ(UserinfoDoorSysPath("USERINFO.DAT"), "DOOR.SYS");
  EXPECT_EQ(UserinfoDoorSysPath("C:\\BBS\\NODE1\\USERINFO.DAT"), "C:\\BBS\\NODE1\\DOOR.SYS");
  EXPECT_EQ(UserinfoDoorSysPath("/BBS/USERINFO.DAT"), "/BBS/DOOR.SYS");
}

TEST(DropReaders, GtuserFillsTheContext) {
  DoorContext ctx = Read(ParseGtuserBbs, "GTUSER.BBS", Fixture("dropfiles/gtuser.bbs"));
  EXPECT_EQ(ctx.dropFileKind, DropFileKind::GtuserBbs);
  EXPECT_EQ(ctx.securityLevel, 52);
  EXPECT_EQ(ctx.fullName, "JOHN SMITH");
  EXPECT_EQ(ctx.lastName, "SMITH");
  EXPECT_EQ(ctx.portSpeed, "38400");
  EXPECT_EQ(ctx.connectSpeed, "14400");
  EXPECT_TRUE(ctx.useColor);
  EXPECT_EQ(ctx.lastCallDate, "12-19-94");
  EXPECT_EQ(ctx.logonTime, "09:30");
  EXPECT_EQ(ctx.minutesLeftAtEntry, 15);  // the smaller allowance, less 30 minutes on line
  EXPECT_TRUE(ctx.localDisplay);
}

TEST(DropReaders, GtuserSecurityLetters) {
  const struct {
    char letter;
    int32_t level;
  } cases[] = {{'z', 1}, {'a', 26}, {'Z', 27}, {'A', 52}, {'9', 53}, {'0', 62}, {'#', 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    DoorContext ctx =
        Read(ParseGtuserBbs, "GTUSER.BBS",
             c.letter + std::string(" JOHN SMITH 1 2400 ANSI 12-19-94 60 45 09:30\r\n"));
    EXPECT_EQ(ctx.securityLevel, c.level);
  }
}

TEST(DropReaders, GtuserFields) {
  const struct {
    const char* line;
    int hour, minute;
    const char* fullName;
    const char* connectSpeed;
    int16_t minutesLeft;
  } cases[] = {
      {"a JOHN ; 1 2400 NONE 12-19-94 60 45 09:30", 10, 0, "JOHN  ", "2400", 15},
      {"a JOHN SMITH 1 LOCAL ANSI 12-19-94 60 90 09:30", 10, 0, "JOHN SMITH", "LOCAL", 30},
      {"a JOHN SMITH 1 2400 ANSI 12-19-94 60 45 23:50", 0, 10, "JOHN SMITH", "2400", 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    DropFileRead read = ParseGtuserBbs(std::string(c.line) + "\r\n", DoorContext{},
                                       ReadAt("GTUSER.BBS", c.hour, c.minute));
    ASSERT_FALSE(read.problem);
    EXPECT_EQ(read.ctx.fullName, c.fullName);
    EXPECT_EQ(read.ctx.connectSpeed, c.connectSpeed);
    EXPECT_EQ(read.ctx.minutesLeftAtEntry, c.minutesLeft);
  }
}

// An empty GTUSER.BBS, or one without its nine fields, is a read error.
TEST(DropReaders, AGtuserBbsWithoutItsFieldsIsRefused) {
  const struct {
    const char* bytes;
    const char* detail;
  } cases[] = {
      {"", "GTUSER.BBS is empty"},
      {"   \r\n", "GTUSER.BBS is empty"},
      {"A JOHN SMITH 1 2400 ANSI 12-19-94 60 09:30\r\n", "GTUSER.BBS has fewer than nine fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    DropFileRead read = ParseGtuserBbs(c.bytes, DoorContext{}, ReadAt("GTUSER.BBS"));
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(read.problem->errorNumber, 62);
    EXPECT_EQ(read.problem->detail, c.detail);
  }
}

TEST(DropReaders, TribbsFillsTheContext) {
  DoorContext ctx = Read(ParseTribbsSys, "TRIBBS.SYS", Fixture("dropfiles/tribbs.sys"));
  EXPECT_EQ(ctx.dropFileKind, DropFileKind::TribbsSys);
  EXPECT_EQ(ctx.firstName, "John");
  EXPECT_EQ(ctx.expertMode, "Y");
  EXPECT_TRUE(ctx.ansiDetected);
  EXPECT_EQ(ctx.city, "Springfield, IL ");  // this format keeps its blanks
  EXPECT_EQ(ctx.nodeNumber, 2);
  EXPECT_EQ(ctx.comPort, 1);
  EXPECT_TRUE(ctx.errorCorrected);
  EXPECT_EQ(ctx.sysopName, "Sam Sysop");
  EXPECT_EQ(ctx.sysopFirstName, "Sam");
  EXPECT_EQ(ctx.sysopLastName, "Sysop");
  EXPECT_EQ(ctx.timesOn, 1);
  EXPECT_EQ(ctx.lastCallDate, "01-01-80");
}

TEST(DropReaders, TribbsZeroSpeeds) {
  const struct {
    const char* line13;
    const char* line14;
    const char* connectSpeed;
    const char* portSpeed;
    bool isLocal;
  } cases[] = {{"0", "0", "LOCAL", "LOCAL", true},
               {"38400", "0", "38400", "38400", false},
               {"0", "57600", "LOCAL", "57600", true},
               {"38400", "57600", "38400", "57600", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line13) + "/" + c.line14);
    DoorContext ctx =
        Read(ParseTribbsSys, "TRIBBS.SYS", Changed("tribbs.sys", {{13, c.line13}, {14, c.line14}}));
    EXPECT_EQ(ctx.connectSpeed, c.connectSpeed);
    EXPECT_EQ(ctx.portSpeed, c.portSpeed);
    EXPECT_EQ(ctx.isLocal, c.isLocal);
  }
}

// A file that ends before the line with the caller's minutes left is refused before the reader
// takes anything from it: error 62, the file named with its line counts, and the record as it
// was. One line more and it is read.
TEST(DropReaders, AFileCutShortBeforeTheMinutesLeftIsRefused) {
  const struct {
    const char* path;
    const char* fixture;
    Parser parser;
    size_t minutesLine;
  } cases[] = {
      {"DOOR.SYS", "door.sys", ParseDoorSys, 19},
      {"NODE1\\DOOR.SYS", "door.sys", ParseDoorSys, 19},
      {"CALLINFO.BBS", "callinfo.bbs", ParseCallinfoBbs, 5},
      {"DORINFO1.DEF", "dorinfo1.def", ParseDorinfoDef, 12},
      {"SFDOORS.DAT", "sfdoors.dat", ParseSfdoorsDat, 7},
      {"USERINFO.DAT", "userinfo.dat", ParseUserinfoOverDoorSys, 8},
      {"TRIBBS.SYS", "tribbs.sys", ParseTribbsSys, 7},
  };
  DoorContext before;
  before.fullName = "FROM START-UP";
  before.lineText[1] = "KEPT";
  for (const auto& c : cases) {
    for (size_t lines : {size_t{0}, size_t{1}, c.minutesLine - 1, c.minutesLine}) {
      SCOPED_TRACE(std::string(c.path) + " with " + std::to_string(lines) + " lines");
      std::vector<std::string> kept = FixtureLines("dropfiles/" + std::string(c.fixture));
      kept.resize(lines);
      DropFileRead read = c.parser(Join(kept), before, ReadAt(c.path));
      if (lines == c.minutesLine) {
        EXPECT_FALSE(read.problem);
        continue;
      }
      ASSERT_TRUE(read.problem);
      EXPECT_EQ(read.problem->errorNumber, 62);
      std::string counted = lines == 1 ? "1 line" : std::to_string(lines) + " lines";
      EXPECT_EQ(read.problem->detail, std::string(c.path) + " has " + counted +
                                          "; the caller's minutes left are on line " +
                                          std::to_string(c.minutesLine));
      if (c.parser != ParseUserinfoOverDoorSys) {
        EXPECT_EQ(read.ctx.fullName, "FROM START-UP");
        EXPECT_EQ(read.ctx.lineText[1], "KEPT");
        EXPECT_EQ(read.ctx.dropFileKind, DropFileKind::None);
      }
    }
  }
}

}  // namespace
