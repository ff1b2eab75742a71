#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "game/program_state.h"
#include "platform/process_end.h"
#include "screen/error_trap.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

class DropWriters : public DoorTest {
 protected:
  // Reads the file under its DOS name, plays a ten-minute visit and writes it back.
  void ReadVisitWrite(const std::string& dosName, void (*reader)(), void (*writer)()) {
    door.dropFilePath = dosName;
    reader();
    TenMinuteVisit();
    writer();
  }
};

struct RoundTrip {
  const char* fixture;
  const char* fileName;  // as it lies in the door directory
  const char* dosName;   // as the configuration file names it
  void (*reader)();
  void (*writer)();
  const char* golden;
  bool lfEnds;  // the BBS wrote LF line ends
};

TEST_F(DropWriters, VisitWritesBackTimeLevelAndEveryPassThroughLine) {
  const RoundTrip cases[] = {
      {"door.sys", "DOOR.SYS", "DOOR.SYS", ReadDoorSys, WriteDoorSys, "door.golden", false},
      {"door.sys", "door.sys", "DOOR.SYS", ReadDoorSys, WriteDoorSys, "door.golden", true},
      {"callinfo.bbs", "CALLINFO.BBS", "CALLINFO.BBS", ReadCallinfoBbs, WriteCallinfoBbs,
       "callinfo.golden", false},
      {"dorinfo1.def", "DORINFO1.DEF", "DORINFO1.DEF", ReadDorinfoDef, WriteDorinfoDef,
       "dorinfo1.golden", false},
      {"dorinfo1.def", "dorinfo1.def", "DORINFO1.DEF", ReadDorinfoDef, WriteDorinfoDef,
       "dorinfo1.golden", true},
      {"sfdoors.dat", "SFDOORS.DAT", "SFDOORS.DAT", ReadSfdoorsDat, WriteSfdoorsDat,
       "sfdoors.golden", false},
      {"tribbs.sys", "TRIBBS.SYS", "TRIBBS.SYS", ReadTribbsSys, WriteTribbsSys, "tribbs.golden",
       false},
      {"tribbs.sys", "tribbs.sys", "TRIBBS.SYS", ReadTribbsSys, WriteTribbsSys, "tribbs.golden",
       true},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.fileName) + (c.lfEnds ? " with LF ends" : ""));
    ResetProgramState();
    WriteFile(c.fileName,
              c.lfEnds ? JoinLines(DropFixtureLines(c.fixture), "\n") : DropFixture(c.fixture));
    ReadVisitWrite(c.dosName, c.reader, c.writer);
    EXPECT_EQ(ReadFile(c.fileName), DropFixture(c.golden));
    if (std::string(c.fileName) != c.dosName) {
      EXPECT_FALSE(Exists(c.dosName));
    }
    std::filesystem::remove(dir + "/" + c.fileName);
  }
}

TEST_F(DropWriters, UserinfoIsWrittenBackAndTheDoorSysBesideItIsLeftAlone) {
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  CopyFixture("dropfiles/userinfo.dat", "USERINFO.DAT");
  ReadVisitWrite("USERINFO.DAT", ReadUserinfoDat, WriteUserinfoDat);
  EXPECT_EQ(ReadFile("USERINFO.DAT"), DropFixture("userinfo.golden"));
  EXPECT_EQ(ReadFile("DOOR.SYS"), DropFixture("door.sys"));
}

// DOOR.SYS goes back as long as it came, never with lines it did not have; empty directory lines
// (33 and 34) in a whole file do not cut the lines after them.
TEST_F(DropWriters, DoorSysIsWrittenBackInTheLengthItCameIn) {
  const struct {
    size_t linesRead;
    std::vector<size_t> emptied;
  } cases[] = {{19, {}}, {31, {}}, {32, {}}, {33, {}}, {40, {}}, {52, {}}, {52, {33, 34}}};
  std::vector<std::string> full = DropFixtureLines("door.sys");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linesRead);
    ResetProgramState();
    std::vector<std::string> lines(full.begin(), full.begin() + c.linesRead);
    std::vector<std::string> expected = DropFixtureLines("door.golden");
    expected.resize(c.linesRead);
    for (size_t n : c.emptied) lines[n - 1] = expected[n - 1] = "";
    WriteFile("DOOR.SYS", JoinLines(lines));
    ReadVisitWrite("DOOR.SYS", ReadDoorSys, WriteDoorSys);
    EXPECT_EQ(ReadFile("DOOR.SYS"), JoinLines(expected));
  }
}

// A visit that changes nothing writes every line back as the BBS wrote it: a number too large
// for the door's field (Synchronet's 4294967295, 32768 in a 16-bit count), a leading zero or
// sign, an empty number line, and the lines the door only passes on.
TEST_F(DropWriters, NumbersTheDoorDidNotChangeGoBackAsRead) {
  using Lines = std::vector<std::pair<size_t, std::string>>;
  const struct {
    const char* fixture;
    const char* dosName;
    void (*reader)();
    void (*writer)();
    Lines changes;  // from the fixture, so that every line is one the writer can give back
  } cases[] = {
      {"door.sys", "DOOR.SYS", ReadDoorSys, WriteDoorSys,
       Lines{{4, "02"},
             {15, "4294967295"},
             {16, "0042"},
             {17, "12-19-94"},
             {20, "GR"},
             {21, ""},
             {31, "4294967295"},
             {42, "+5"},
             {46, "32768"},
             {52, "-0"}}},
      {"callinfo.bbs", "CALLINFO.BBS", ReadCallinfoBbs, WriteCallinfoBbs,
       Lines{{4, "4294967295"}, {9, "0012"}, {16, "4294967295"}, {22, "99999"}, {35, "03"}}},
      {"dorinfo1.def", "DORINFO1.DEF", ReadDorinfoDef, WriteDorinfoDef,
       Lines{{11, " 4294967295"}, {12, " 060"}}},
      {"sfdoors.dat", "SFDOORS.DAT", ReadSfdoorsDat, WriteSfdoorsDat,
       Lines{{8, "4294967295"}, {11, "0100"}, {16, "4294967296"}, {25, "-99999999999"}}},
      {"userinfo.dat", "USERINFO.DAT", ReadUserinfoDat, WriteUserinfoDat,
       Lines{{8, "045"}, {11, "4294967295"}, {13, "32768"}, {17, "4294967295"}}},
      {"tribbs.sys", "TRIBBS.SYS", ReadTribbsSys, WriteTribbsSys,
       Lines{{4, "4294967295"}, {5, "Y"}, {12, "01"}, {18, "Sam Sysop"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ResetProgramState();
    std::vector<std::string> lines = DropFixtureLines(c.fixture);
    for (const auto& [n, text] : c.changes) lines[n - 1] = text;
    const std::string bytes = JoinLines(lines);
    CopyFixture("dropfiles/door.sys", "DOOR.SYS");  // beside USERINFO.DAT
    WriteFile(c.dosName, bytes);
    door.dropFilePath = c.dosName;
    c.reader();
    door.timeLeft = door.minutesLeftAtEntry;  // no time has passed
    c.writer();
    EXPECT_EQ(ReadFile(c.dosName), bytes);
  }
}

// What the door changed goes back as its decimal, also from a value held at its field's limit.
TEST_F(DropWriters, ChangedNumbersGoBackAsTheirDecimals) {
  std::vector<std::string> lines = DropFixtureLines("door.sys");
  lines[14] = "4294967295";
  lines[18] = "0060";
  WriteFile("DOOR.SYS", JoinLines(lines));
  door.dropFilePath = "DOOR.SYS";
  ReadDoorSys();
  door.securityLevel -= 1;
  door.timeLeft = 55;
  WriteDoorSys();
  std::vector<std::string> back = SplitLines(ReadFile("DOOR.SYS"));
  EXPECT_EQ(back[14], "2147483646");
  EXPECT_EQ(back[18], "55");
}

// Each writer logs a failure under its own label, whatever ran before it.
TEST_F(DropWriters, AFailedWriteIsLoggedUnderTheWritersLabel) {
  const struct {
    const char* fixture;
    const char* dosName;
    void (*reader)();
    void (*writer)();
    int label;
  } cases[] = {
      {"door.sys", "NODE/DOOR.SYS", ReadDoorSys, WriteDoorSys, 130},
      {"callinfo.bbs", "NODE/CALLINFO.BBS", ReadCallinfoBbs, WriteCallinfoBbs, 135},
      {"dorinfo1.def", "NODE/DORINFO1.DEF", ReadDorinfoDef, WriteDorinfoDef, 140},
      {"sfdoors.dat", "NODE/SFDOORS.DAT", ReadSfdoorsDat, WriteSfdoorsDat, 145},
      {"userinfo.dat", "NODE/USERINFO.DAT", ReadUserinfoDat, WriteUserinfoDat, 150},
      {"tribbs.sys", "NODE/TRIBBS.SYS", ReadTribbsSys, WriteTribbsSys, 155},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dosName);
    ResetProgramState();
    std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
    std::filesystem::create_directory(std::filesystem::path(dir) / "NODE");
    CopyFixture("dropfiles/door.sys", "NODE/DOOR.SYS");
    CopyFixture("dropfiles/" + std::string(c.fixture), c.dosName);
    door.dropFilePath = c.dosName;
    ASSERT_EQ(Run(c.reader), 0);
    std::filesystem::remove_all(std::filesystem::path(dir) / "NODE");  // the node directory is gone
    errorLabel = 70;                                                   // a screen file was shown
    EXPECT_EQ(Run(c.writer), kFatalExitCode);
    EXPECT_EQ(ReadFile("TESSEL.ERR").rfind(ErrorLogLine(53, c.label), 0), 0u)
        << ReadFile("TESSEL.ERR");
  }
}

TEST_F(DropWriters, CallinfoSpeedCodesGoBackAsTheyCame) {
  const char* codes[] = {"0", "1", "2", "3", "4", "5", "6", "38400"};
  std::vector<std::string> lines = DropFixtureLines("callinfo.bbs");
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    ResetProgramState();
    lines[1] = code;
    WriteFile("CALLINFO.BBS", JoinLines(lines));
    ReadVisitWrite("CALLINFO.BBS", ReadCallinfoBbs, WriteCallinfoBbs);
    EXPECT_EQ(SplitLines(ReadFile("CALLINFO.BBS")).at(1), code);
  }
}

// A local call goes back with port "COM0"; line 13 is written only when it was there.
TEST_F(DropWriters, DorinfoLocalCallAndShortFile) {
  std::vector<std::string> lines = DropFixtureLines("dorinfo1.def");
  lines[4] = "LOCAL";
  lines.pop_back();
  WriteFile("DORINFO1.DEF", JoinLines(lines));
  door.dropFilePath = "DORINFO1.DEF";
  ReadDorinfoDef();
  door.isLocal = 1;  // as start-up derives it from the connect speed
  TenMinuteVisit();
  WriteDorinfoDef();
  std::vector<std::string> expected = DropFixtureLines("dorinfo1.golden");
  expected[3] = "COM0";
  expected[4] = "LOCAL";
  expected.pop_back();
  EXPECT_EQ(ReadFile("DORINFO1.DEF"), JoinLines(expected));
}

// A local call goes back as speed "0"; a "0" port speed in TRIBBS.SYS follows the connect speed.
TEST_F(DropWriters, LocalAndZeroSpeedsGoBackAsZero) {
  const struct {
    const char* fixture;
    const char* golden;
    void (*reader)();
    void (*writer)();
    std::vector<std::pair<size_t, std::string>> read;  // line number, text
    std::vector<std::pair<size_t, std::string>> written;
  } cases[] = {
      {"sfdoors.dat", "sfdoors.golden", ReadSfdoorsDat, WriteSfdoorsDat, {{5, "0"}}, {{5, "0"}}},
      {"tribbs.sys",
       "tribbs.golden",
       ReadTribbsSys,
       WriteTribbsSys,
       {{13, "0"}, {14, "0"}},
       {{13, "0"}, {14, "0"}}},
      {"tribbs.sys",
       "tribbs.golden",
       ReadTribbsSys,
       WriteTribbsSys,
       {{13, "38400"}, {14, "0"}},
       {{13, "38400"}, {14, "38400"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ResetProgramState();
    std::vector<std::string> lines = DropFixtureLines(c.fixture);
    for (const auto& [n, text] : c.read) lines[n - 1] = text;
    WriteFile("DROP", JoinLines(lines));
    ReadVisitWrite("DROP", c.reader, c.writer);
    std::vector<std::string> golden = DropFixtureLines(c.golden);
    for (const auto& [n, text] : c.written) golden[n - 1] = text;
    EXPECT_EQ(ReadFile("DROP"), JoinLines(golden));
  }
}

}  // namespace
