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

// DOOR.SYS goes back as long as it came: without line 33 it ends after 32, without 34 after 33.
TEST_F(DropWriters, DoorSysIsWrittenBackInTheLengthItCameIn) {
  const struct {
    size_t linesRead;
    size_t linesWritten;
  } cases[] = {{31, 32}, {32, 32}, {33, 33}, {52, 52}};
  std::vector<std::string> full = DropFixtureLines("door.sys");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linesRead);
    ResetProgramState();
    std::vector<std::string> lines(full.begin(), full.begin() + c.linesRead);
    WriteFile("DOOR.SYS", JoinLines(lines));
    ReadVisitWrite("DOOR.SYS", ReadDoorSys, WriteDoorSys);
    std::vector<std::string> golden = DropFixtureLines("door.golden");
    std::vector<std::string> expected(golden.begin(), golden.begin() + c.linesWritten);
    if (c.linesRead < c.linesWritten) expected[c.linesWritten - 1] = "";
    EXPECT_EQ(ReadFile("DOOR.SYS"), JoinLines(expected));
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

}  // namespace
