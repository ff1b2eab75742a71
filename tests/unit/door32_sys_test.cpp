#include "dropfile/door32_sys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/configuration.h"
#include "support/drop_fixtures.h"

namespace {

using drop_test::Join;
using drop_test::ReadAt;

// DOOR32.SYS as each BBS writes it for a caller with 45 minutes left on node 3.
struct Writer {
  const char* bbs;
  std::vector<std::string> lines;
  int16_t commType;
  int32_t handle;
  bool telnetByBbs;
};

const Writer kWriters[] = {
    {"Synchronet, intercept I/O",
     {"0", "-1", "38400", "Synchronet BBS for Linux  Version 3.20a", "12", "Jane Caller", "Jane",
      "60", "45", "1", "3"},
     0,
     -1,
     true},
    {"Synchronet, socket",
     {"2", "7", "38400", "Synchronet BBS for Linux  Version 3.20a", "12", "Jane Caller", "Jane",
      "60", "45", "1", "3"},
     2,
     7,
     true},
    // WWIV writes 0 beside its real socket, and the time in seconds.
    {"WWIV 5",
     {"0", "9", "38400", "WWIV 5.9.0", "12", "Jane Caller", "Jane", "60", "2700", "1", "3"},
     0,
     9,
     false},
    {"Magicka",
     {"2", "5", "38400", "Magicka BBS", "12", "Jane Caller", "Jane", "60", "45", "1", "3"},
     2,
     5,
     false},
    {"Maximus NG",
     {"2", "6", "38400", "Maximus 3.04", "12", "Jane Caller", "Jane", "60", "45", "1", "3"},
     2,
     6,
     false},
    {"Mystic",
     {"2", "0", "38400", "Mystic 1.12 A48", "12", "Jane Caller", "Jane", "60", "45", "1", "3"},
     2,
     0,
     false},
    {"ENiGMA",
     {"2", "-1", "38400", "ENiGMA 1/2 v0.0.14", "12", "Jane Caller", "Jane", "60", "45", "1", "3"},
     2,
     -1,
     false},
};

TEST(Door32Sys, EveryBbsLayoutReadsTheSameCallerWithEitherLineEnd) {
  for (const Writer& w : kWriters) {
    for (const char* end : {"\r\n", "\n"}) {
      DropFileRead read = ParseDoor32Sys(Join(w.lines, end), DoorContext{}, ReadAt("DOOR32.SYS"));
      ASSERT_FALSE(read.problem) << w.bbs;
      const DoorContext& ctx = read.ctx;
      EXPECT_EQ(ctx.dropFileKind, DropFileKind::Door32Sys) << w.bbs;
      EXPECT_EQ(ctx.commType, w.commType) << w.bbs;
      EXPECT_EQ(ctx.lineHandle, w.handle) << w.bbs;
      EXPECT_EQ(ctx.connectSpeed, "38400") << w.bbs;
      EXPECT_EQ(ctx.bbsSoftware, w.lines[3]) << w.bbs;
      EXPECT_EQ(ctx.userRecord, 12) << w.bbs;
      EXPECT_EQ(ctx.fullName, "Jane Caller") << w.bbs;
      EXPECT_EQ(ctx.alias, "Jane") << w.bbs;
      EXPECT_EQ(ctx.securityLevel, 60) << w.bbs;
      EXPECT_EQ(ctx.minutesLeftAtEntry, 45) << w.bbs;
      EXPECT_TRUE(ctx.ansiDetected) << w.bbs;
      EXPECT_TRUE(ctx.useColor) << w.bbs;
      EXPECT_EQ(ctx.nodeNumber, 3) << w.bbs;
      EXPECT_EQ(ctx.logonTime, "10:00") << w.bbs;
      EXPECT_EQ(BbsDoesTelnet(ctx.bbsSoftware), w.telnetByBbs) << w.bbs;
    }
  }
}

TEST(Door32Sys, EmulationNumbersAndOutOfRangeValues) {
  const struct {
    std::string emulation;
    bool ansi;
  } emulations[] = {{"0", false}, {"1", true}, {"2", true}, {"5", true}, {"", false}};
  for (const auto& e : emulations) {
    std::vector<std::string> lines = kWriters[1].lines;
    lines[9] = e.emulation;
    DoorContext ctx = ParseDoor32Sys(Join(lines), DoorContext{}, ReadAt("DOOR32.SYS")).ctx;
    EXPECT_EQ(ctx.ansiDetected, e.ansi) << e.emulation;
    EXPECT_EQ(ctx.useColor, e.ansi) << e.emulation;
  }
  std::vector<std::string> lines = kWriters[1].lines;
  lines[4] = "99999999";  // user record
  lines[8] = "99999999";  // minutes
  lines.resize(9);        // no emulation or node lines
  DoorContext ctx = ParseDoor32Sys(Join(lines), DoorContext{}, ReadAt("DOOR32.SYS")).ctx;
  EXPECT_EQ(ctx.userRecord, 32767);
  EXPECT_EQ(ctx.minutesLeftAtEntry, 32767);
  EXPECT_FALSE(ctx.ansiDetected);
  EXPECT_EQ(ctx.nodeNumber, 0);
}

TEST(Door32Sys, AFileWithoutTheTimeLeftIsRefused) {
  std::vector<std::string> lines = kWriters[1].lines;
  lines.resize(8);
  DropFileRead read = ParseDoor32Sys(Join(lines), DoorContext{}, ReadAt("/bbs/node3/door32.sys"));
  ASSERT_TRUE(read.problem);
  EXPECT_EQ(read.problem->errorNumber, 62);
  EXPECT_NE(read.problem->detail.find("/bbs/node3/door32.sys"), std::string::npos);
}

TEST(Door32Sys, ChosenByItsNameAfterTheNineKinds) {
  EXPECT_EQ(DropFileKindFor("/BBS/NODE3/DOOR32.SYS"), DropFileKind::Door32Sys);
  EXPECT_EQ(DropFileKindFor("DOOR32.SYS"), DropFileKind::Door32Sys);
  EXPECT_EQ(DropFileKindFor("/BBS/NODE3/DOOR.SYS"), DropFileKind::DoorSys);
  EXPECT_EQ(DropFileKindFor("DOOR32.SYS.OLD"), DropFileKind::None);
}

}  // namespace
