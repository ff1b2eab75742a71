#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "game/program_state.h"
#include "platform/text_helpers.h"
#include "screen/error_trap.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

class DropReaders : public DoorTest {
 protected:
  // Writes the file under its DOS name and runs the reader on it, from a fresh context.
  void Read(const std::string& dosName, const std::string& bytes, void (*reader)()) {
    ResetProgramState();
    WriteFile(dosName, bytes);
    door.dropFilePath = dosName;
    reader();
  }
  // The fixture with some lines replaced (line number, text); a line past the end is added.
  static std::string Changed(const std::string& fixture,
                             const std::vector<std::pair<size_t, std::string>>& changes) {
    std::vector<std::string> lines = DropFixtureLines(fixture);
    for (const auto& [n, text] : changes) {
      if (lines.size() < n) lines.resize(n);
      lines[n - 1] = text;
    }
    return JoinLines(lines);
  }
};

TEST_F(DropReaders, DoorSysFillsTheContext) {
  Read("DOOR.SYS", DropFixture("door.sys"), ReadDoorSys);
  EXPECT_EQ(door.dropFileKind, DropFileKind::DoorSys);
  EXPECT_EQ(door.comPortName, "COM1:");
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.connectSpeed, "38400");
  EXPECT_EQ(door.parity, 8);
  EXPECT_EQ(door.nodeNumber, 2);
  EXPECT_EQ(door.localDisplay, kTrue);
  EXPECT_EQ(door.printerOn, kFalse);
  EXPECT_EQ(door.pageBell, kTrue);
  EXPECT_EQ(door.callerAlarm, kFalse);
  EXPECT_EQ(door.fullName, "JOHN SMITH");
  EXPECT_EQ(door.securityLevel, 100);
  EXPECT_EQ(door.lastCallDate, "12-19-94");
  EXPECT_EQ(door.minutesLeftAtEntry, 60);
  EXPECT_EQ(door.graphicsMode, "GR");
  EXPECT_EQ(door.useColor, kTrue);
  EXPECT_EQ(door.birthDate, "01/15/60");
  EXPECT_EQ(door.alias, "JOHNNY");
  EXPECT_EQ(door.errorCorrected, kTrue);
  EXPECT_EQ(door.logonTime, "09:45");
  EXPECT_EQ(door.logonMinute, 9 * 60 + 45);
  EXPECT_EQ(door.messagesLeft, 2);
}

// The port line of DOOR.SYS, CALLINFO.BBS and DORINFOx.DEF: only port 0 makes the call local;
// any other text leaves it remote with the number it names (none for a text without one), and
// the text itself is kept to go back as read.
TEST_F(DropReaders, OnlyPortZeroMakesTheCallLocal) {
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
    const char* dosName;
    size_t line;
    void (*reader)();
  } formats[] = {
      {"door.sys", "DOOR.SYS", 1, ReadDoorSys},
      {"callinfo.bbs", "CALLINFO.BBS", 29, ReadCallinfoBbs},
      {"dorinfo1.def", "DORINFO1.DEF", 4, ReadDorinfoDef},
  };
  for (const auto& f : formats) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.dosName) + " port \"" + c.port + "\"");
      Read(f.dosName, Changed(f.fixture, {{f.line, c.port}}), f.reader);
      EXPECT_EQ(door.comPort, c.comPort);
      EXPECT_EQ(door.comPortName, c.port);
      EXPECT_EQ(door.connectSpeed == "LOCAL", c.local) << door.connectSpeed;
      EXPECT_EQ(door.isLocal, c.local ? 1 : 0);
    }
  }
}

// The logon time of DOOR.SYS line 44 in 24-hour or 12-hour form; the text itself is kept.
TEST_F(DropReaders, DoorSysLogonTimesInEitherClock) {
  const struct {
    const char* line44;
    int16_t minute;
  } cases[] = {
      {"09:45", 585},  {"21:10", 1270},   {"01:15 PM", 795}, {"01:15 AM", 75},
      {"12:05 AM", 5}, {"12:30 pm", 750}, {"11:59AM", 719},  {"9:45", 585},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line44);
    Read("DOOR.SYS", Changed("door.sys", {{44, c.line44}}), ReadDoorSys);
    EXPECT_EQ(door.logonTime, c.line44);
    EXPECT_EQ(door.logonMinute, c.minute);
  }
}

TEST_F(DropReaders, DoorSysGraphicsWording) {
  const struct {
    const char* line;
    const char* mode;
    Flag color;
  } cases[] = {{"gr", "GR", kTrue}, {"RIP", "RIP", kTrue}, {"NG", "NG", kFalse}, {"", "", kFalse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Read("DOOR.SYS", Changed("door.sys", {{20, c.line}}), ReadDoorSys);
    EXPECT_EQ(door.graphicsMode, c.mode);
    EXPECT_EQ(door.useColor, c.color);
  }
}

TEST_F(DropReaders, ShortDoorSysReadsTheMissingLinesAsEmpty) {
  std::vector<std::string> lines = DropFixtureLines("door.sys");
  lines.resize(31);
  Read("DOOR.SYS", JoinLines(lines), ReadDoorSys);
  EXPECT_EQ(door.dailyDownloadKLimit, 2048);
  EXPECT_EQ(door.birthDate, "");
  EXPECT_EQ(door.alias, "");
  EXPECT_EQ(door.filesToday, 0);
  EXPECT_EQ(door.messagesLeft, 0);
  EXPECT_EQ(door.logonTime, "10:00");  // the test clock
  EXPECT_EQ(door.logonMinute, 600);
}

// BBSes write 4294967295 for "unlimited": numbers are held at the limits of their fields.
TEST_F(DropReaders, NumbersTooLargeForTheirFieldsAreClamped) {
  Read("DOOR.SYS",
       Changed("door.sys", {{15, "-99999999999"}, {19, "4294967295"}, {31, "4294967295"}}),
       ReadDoorSys);
  EXPECT_EQ(door.securityLevel, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(door.minutesLeftAtEntry, std::numeric_limits<int16_t>::max());
  EXPECT_EQ(door.dailyDownloadKLimit, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(door.lineText[31], "4294967295");  // kept for the writer as the BBS wrote it
}

TEST_F(DropReaders, CallinfoFillsTheContext) {
  Read("CALLINFO.BBS", DropFixture("callinfo.bbs"), ReadCallinfoBbs);
  EXPECT_EQ(door.dropFileKind, DropFileKind::CallinfoBbs);
  EXPECT_EQ(door.connectSpeed, "9600");
  EXPECT_EQ(door.useColor, kTrue);
  EXPECT_EQ(door.minutesUsed, 12);
  EXPECT_EQ(door.logonTime, "09:45");
  EXPECT_EQ(door.logonMinute, 585);
  EXPECT_EQ(door.lastCallDate, "12-19-94");
  EXPECT_EQ(door.lineText[16], "999999");
  EXPECT_EQ(door.comPort, 2);
  EXPECT_EQ(door.portSpeed, "38400");
  EXPECT_EQ(door.errorCorrected, kTrue);
  EXPECT_EQ(door.nodeNumber, 3);
  EXPECT_EQ(door.localDisplay, kTrue);
}

TEST_F(DropReaders, CallinfoSpeedCodes) {
  const struct {
    const char* code;
    const char* connectSpeed;
    int16_t isLocal;
  } cases[] = {{"0", "2400", 0},  {"1", "300", 0},   {"2", "1200", 0}, {"3", "9600", 0},
               {"4", "19200", 0}, {"5", "LOCAL", 1}, {"6", "6", 0},    {"14400", "14400", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Read("CALLINFO.BBS", Changed("callinfo.bbs", {{2, c.code}}), ReadCallinfoBbs);
    EXPECT_EQ(door.connectSpeed, c.connectSpeed);
    EXPECT_EQ(door.isLocal, c.isLocal);
  }
}

TEST_F(DropReaders, CallinfoLocalLineAndNode) {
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
    Read("CALLINFO.BBS", Changed("callinfo.bbs", c.changes), ReadCallinfoBbs);
    EXPECT_EQ(door.connectSpeed, c.connectSpeed);
    EXPECT_EQ(door.nodeNumber, c.node);
  }
  std::vector<std::string> lines = DropFixtureLines("callinfo.bbs");
  lines.resize(30);
  Read("CALLINFO.BBS", JoinLines(lines), ReadCallinfoBbs);
  EXPECT_EQ(door.portSpeed, "");
  EXPECT_EQ(door.nodeNumber, 1);
  EXPECT_EQ(door.errorCorrected, kFalse);
}

TEST_F(DropReaders, DorinfoNodeDigitAndSpeed) {
  const struct {
    const char* name;
    const char* line5;
    int16_t node;
    const char* connectSpeed;
  } cases[] = {
      {"DORINFO1.DEF", "19200 BAUD,N,8,1", 1, "19200"},
      {"DORINFO3.DEF", "57600", 3, "57600"},
      {"DORINFO.DEF", "2400 BAUD", 1, "2400"},
      {"DORINFO0.DEF", "", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read(c.name, Changed("dorinfo1.def", {{5, c.line5}}), ReadDorinfoDef);
    EXPECT_EQ(door.dropFileKind, DropFileKind::DorinfoDef);
    EXPECT_EQ(door.nodeNumber, c.node);
    EXPECT_EQ(door.connectSpeed, c.connectSpeed);
    EXPECT_EQ(door.portSpeed, c.connectSpeed);
    EXPECT_EQ(door.lineText[5], c.line5);
  }
}

TEST_F(DropReaders, DorinfoFillsTheContext) {
  Read("DORINFO1.DEF", DropFixture("dorinfo1.def"), ReadDorinfoDef);
  EXPECT_EQ(door.fullName, "JOHN SMITH");
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.useColor, kTrue);
  EXPECT_EQ(door.securityLevel, 100);
  EXPECT_EQ(door.minutesLeftAtEntry, 60);
  EXPECT_EQ(door.timesOn, 1);
  EXPECT_EQ(door.lastCallDate, "01-01-80");
  EXPECT_EQ(door.logonTime, "10:00");
  Read("DORINFO1.DEF", Changed("dorinfo1.def", {{4, "COM0"}, {10, "0"}}), ReadDorinfoDef);
  EXPECT_EQ(door.connectSpeed, "LOCAL");
  EXPECT_EQ(door.useColor, kFalse);
  // A one-word handle leaves line 8 empty: the name is the handle, with no blank after it.
  Read("DORINFO1.DEF", Changed("dorinfo1.def", {{7, "g00r00"}, {8, ""}}), ReadDorinfoDef);
  EXPECT_EQ(door.fullName, "g00r00");
  EXPECT_EQ(door.firstName, "g00r00");
  EXPECT_EQ(door.lastName, "");
}

TEST_F(DropReaders, SfdoorsLogonSeconds) {
  const struct {
    const char* seconds;
    const char* logonTime;
  } cases[] = {{"45296", "12:34"}, {"3725", "1:2"}, {"0", "0:0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    Read("SFDOORS.DAT", Changed("sfdoors.dat", {{15, c.seconds}}), ReadSfdoorsDat);
    EXPECT_EQ(door.logonTime, c.logonTime);
    EXPECT_EQ(door.logonMinute, 600);  // the door's start
  }
}

TEST_F(DropReaders, SfdoorsFillsTheContext) {
  Read("SFDOORS.DAT", DropFixture("sfdoors.dat"), ReadSfdoorsDat);
  EXPECT_EQ(door.dropFileKind, DropFileKind::SfdoorsDat);
  EXPECT_EQ(door.firstName, "JOHN");
  EXPECT_EQ(door.connectSpeed, "38400");
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.ansiDetected, kTrue);
  EXPECT_EQ(door.useColor, kTrue);
  EXPECT_EQ(door.errorCorrected, kTrue);
  EXPECT_EQ(door.minutesAllowed, 90);
  EXPECT_EQ(door.nodeNumber, 2);
  EXPECT_EQ(door.lastCallDate, "12-21-94");
  EXPECT_EQ(door.timesOn, 1);
  Read("SFDOORS.DAT", Changed("sfdoors.dat", {{5, "0"}, {10, "false"}}), ReadSfdoorsDat);
  EXPECT_EQ(door.connectSpeed, "LOCAL");
  EXPECT_EQ(door.ansiDetected, kFalse);
}

TEST_F(DropReaders, UserinfoOverridesTheDoorSysBesideIt) {
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  Read("USERINFO.DAT", DropFixture("userinfo.dat"), ReadUserinfoDat);
  EXPECT_EQ(door.dropFileKind, DropFileKind::UserinfoDat);
  EXPECT_EQ(door.dropFilePath, "USERINFO.DAT");
  EXPECT_EQ(door.fullName, "JOHN Q SMITH");
  EXPECT_EQ(door.connectSpeed, "14400");
  EXPECT_EQ(door.minutesLeftAtEntry, 45);
  EXPECT_EQ(door.logonTime, "09:50");
  EXPECT_EQ(door.alias, "JQS");
  EXPECT_EQ(door.lastConference, 3);
  EXPECT_EQ(door.lineText[39], "Y");
  // From the DOOR.SYS.
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.securityLevel, 100);
  EXPECT_EQ(door.city, "SPRINGFIELD, IL");
}

TEST_F(DropReaders, GtuserFillsTheContext) {
  Read("GTUSER.BBS", DropFixture("gtuser.bbs"), ReadGtuserBbs);
  EXPECT_EQ(door.dropFileKind, DropFileKind::GtuserBbs);
  EXPECT_EQ(door.securityLevel, 52);
  EXPECT_EQ(door.fullName, "JOHN SMITH");
  EXPECT_EQ(door.lastName, "SMITH");
  EXPECT_EQ(door.portSpeed, "38400");
  EXPECT_EQ(door.connectSpeed, "14400");
  EXPECT_EQ(door.useColor, kTrue);
  EXPECT_EQ(door.lastCallDate, "12-19-94");
  EXPECT_EQ(door.logonTime, "09:30");
  EXPECT_EQ(door.minutesLeftAtEntry, 15);  // the smaller allowance, less 30 minutes on line
  EXPECT_EQ(door.localDisplay, kTrue);
}

TEST_F(DropReaders, GtuserSecurityLetters) {
  const struct {
    char letter;
    int32_t level;
  } cases[] = {{'z', 1}, {'a', 26}, {'Z', 27}, {'A', 52}, {'9', 53}, {'0', 62}, {'#', 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    Read("GTUSER.BBS", c.letter + std::string(" JOHN SMITH 1 2400 ANSI 12-19-94 60 45 09:30\r\n"),
         ReadGtuserBbs);
    EXPECT_EQ(door.securityLevel, c.level);
  }
}

TEST_F(DropReaders, GtuserFields) {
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
    machine.SetNow(1994, 12, 21, c.hour, c.minute, 0);
    Read("GTUSER.BBS", std::string(c.line) + "\r\n", ReadGtuserBbs);
    EXPECT_EQ(door.fullName, c.fullName);
    EXPECT_EQ(door.connectSpeed, c.connectSpeed);
    EXPECT_EQ(door.minutesLeftAtEntry, c.minutesLeft);
  }
}

TEST_F(DropReaders, TribbsFillsTheContext) {
  Read("TRIBBS.SYS", DropFixture("tribbs.sys"), ReadTribbsSys);
  EXPECT_EQ(door.dropFileKind, DropFileKind::TribbsSys);
  EXPECT_EQ(door.firstName, "John");
  EXPECT_EQ(door.expertMode, "Y");
  EXPECT_EQ(door.ansiDetected, kTrue);
  EXPECT_EQ(door.city, "Springfield, IL ");  // this format keeps its blanks
  EXPECT_EQ(door.nodeNumber, 2);
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.errorCorrected, kTrue);
  EXPECT_EQ(door.sysopName, "Sam Sysop");
  EXPECT_EQ(door.sysopFirstName, "Sam");
  EXPECT_EQ(door.sysopLastName, "Sysop");
  EXPECT_EQ(door.timesOn, 1);
  EXPECT_EQ(door.lastCallDate, "01-01-80");
}

TEST_F(DropReaders, TribbsZeroSpeeds) {
  const struct {
    const char* line13;
    const char* line14;
    const char* connectSpeed;
    const char* portSpeed;
    int16_t isLocal;
  } cases[] = {{"0", "0", "LOCAL", "LOCAL", 1},
               {"38400", "0", "38400", "38400", 0},
               {"0", "57600", "LOCAL", "57600", 1},
               {"38400", "57600", "38400", "57600", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line13) + "/" + c.line14);
    Read("TRIBBS.SYS", Changed("tribbs.sys", {{13, c.line13}, {14, c.line14}}), ReadTribbsSys);
    EXPECT_EQ(door.connectSpeed, c.connectSpeed);
    EXPECT_EQ(door.portSpeed, c.portSpeed);
    EXPECT_EQ(door.isLocal, c.isLocal);
  }
}

// A missing file ends the door through the error trap with 53 and the format's label; a GTUSER.BBS
// without its nine fields is a read error.
TEST_F(DropReaders, MissingOrUnreadableFileEndsTheDoor) {
  const struct {
    const char* dosName;
    void (*reader)();
    std::vector<std::pair<std::string, std::string>> present;  // name, bytes
    int error;
    int label;
  } cases[] = {
      {"CALLINFO.BBS", ReadCallinfoBbs, {}, 53, 20},
      {"DOOR.SYS", ReadDoorSys, {}, 53, 30},
      {"DORINFO1.DEF", ReadDorinfoDef, {}, 53, 40},
      {"GTUSER.BBS", ReadGtuserBbs, {}, 53, 45},
      {"TRIBBS.SYS", ReadTribbsSys, {}, 53, 73},
      {"USERINFO.DAT", ReadUserinfoDat, {{"DOOR.SYS", DropFixture("door.sys")}}, 53, 75},
      {"USERINFO.DAT", ReadUserinfoDat, {{"USERINFO.DAT", DropFixture("userinfo.dat")}}, 53, 30},
      {"SFDOORS.DAT", ReadSfdoorsDat, {}, 53, 120},
      {"GTUSER.BBS", ReadGtuserBbs, {{"GTUSER.BBS", ""}}, 62, 45},
      {"GTUSER.BBS", ReadGtuserBbs, {{"GTUSER.BBS", "   \r\n"}}, 62, 45},
      {"GTUSER.BBS",
       ReadGtuserBbs,
       {{"GTUSER.BBS", "A JOHN SMITH 1 2400 ANSI 12-19-94 60 09:30\r\n"}},
       62,
       45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dosName) + " label " + std::to_string(c.label));
    ResetProgramState();
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : c.present) WriteFile(name, bytes);
    door.dropFilePath = c.dosName;
    EXPECT_EQ(Run(c.reader), kFatalExitCode);
    EXPECT_NE(ReadFile("TESSEL.ERR").find(ErrorLogLine(c.error, c.label)), std::string::npos)
        << ReadFile("TESSEL.ERR");
  }
}

// A file that ends before the line with the caller's minutes left is refused before the door
// takes anything from it: error 62 under the reader's label, the file named with its line counts
// under the banner, and the file left as it was. One line more and it is read.
TEST_F(DropReaders, AFileCutShortBeforeTheMinutesLeftIsRefused) {
  const struct {
    const char* dosName;
    const char* fixture;
    void (*reader)();
    size_t minutesLine;
    int label;
    const char* shortName;  // the file that is cut short, when it is not the one read
  } cases[] = {
      {"DOOR.SYS", "door.sys", ReadDoorSys, 19, 30, nullptr},
      {"CALLINFO.BBS", "callinfo.bbs", ReadCallinfoBbs, 5, 20, nullptr},
      {"DORINFO1.DEF", "dorinfo1.def", ReadDorinfoDef, 12, 40, nullptr},
      {"SFDOORS.DAT", "sfdoors.dat", ReadSfdoorsDat, 7, 120, nullptr},
      {"USERINFO.DAT", "userinfo.dat", ReadUserinfoDat, 8, 75, nullptr},
      {"USERINFO.DAT", "door.sys", ReadUserinfoDat, 19, 30, "DOOR.SYS"},
      {"TRIBBS.SYS", "tribbs.sys", ReadTribbsSys, 7, 73, nullptr},
  };
  for (const auto& c : cases) {
    const std::string shortName = c.shortName != nullptr ? c.shortName : c.dosName;
    for (size_t lines : {size_t{0}, size_t{1}, c.minutesLine - 1, c.minutesLine}) {
      SCOPED_TRACE(shortName + " with " + std::to_string(lines) + " lines");
      ResetProgramState();
      std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
      if (std::string(c.dosName) == "USERINFO.DAT") {
        WriteFile("USERINFO.DAT", DropFixture("userinfo.dat"));
        WriteFile("DOOR.SYS", DropFixture("door.sys"));
      }
      std::vector<std::string> kept = DropFixtureLines(c.fixture);
      kept.resize(lines);
      const std::string bytes = JoinLines(kept);
      WriteFile(shortName, bytes);
      door.dropFilePath = c.dosName;
      int exitCode = Run(c.reader);
      EXPECT_EQ(ReadFile(shortName), bytes);
      if (lines == c.minutesLine) {
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(Exists("TESSEL.ERR"));
        continue;
      }
      EXPECT_EQ(exitCode, kFatalExitCode);
      EXPECT_EQ(ReadFile("TESSEL.ERR").rfind(ErrorLogLine(62, c.label), 0), 0u)
          << ReadFile("TESSEL.ERR");
      std::string counted = lines == 1 ? "1 line" : std::to_string(lines) + " lines";
      EXPECT_EQ(TrimRight(ScreenRow(22)), shortName + " has " + counted +
                                              "; the caller's minutes left are on line " +
                                              std::to_string(c.minutesLine));
    }
  }
}

}  // namespace
