#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door_context.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/drop_file.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/tribbs_sys.h"
#include "dropfile/userinfo_dat.h"
#include "support/drop_fixtures.h"

namespace {

using drop_test::Fixture;
using drop_test::FixtureLines;
using drop_test::Join;
using drop_test::Lines;
using drop_test::Parser;
using drop_test::ParseUserinfoOverDoorSys;
using drop_test::Read;
using drop_test::ReadAt;
using drop_test::TenMinuteVisit;

using Formatter = std::string (*)(const DoorContext&);

// The file read, a ten-minute visit played, and the file as it goes back.
std::string ReadVisitWrite(Parser parser, Formatter formatter, const std::string& path,
                           const std::string& bytes) {
  DoorContext ctx = Read(parser, path, bytes);
  TenMinuteVisit(ctx);
  return formatter(ctx);
}

TEST(DropWriters, VisitWritesBackTimeLevelAndEveryPassThroughLine) {
  const struct {
    const char* fixture;
    const char* path;
    Parser parser;
    Formatter formatter;
    const char* golden;
  } cases[] = {
      {"door.sys", "DOOR.SYS", ParseDoorSys, FormatDoorSys, "door.golden"},
      {"callinfo.bbs", "CALLINFO.BBS", ParseCallinfoBbs, FormatCallinfoBbs, "callinfo.golden"},
      {"dorinfo1.def", "DORINFO1.DEF", ParseDorinfoDef, FormatDorinfoDef, "dorinfo1.golden"},
      {"sfdoors.dat", "SFDOORS.DAT", ParseSfdoorsDat, FormatSfdoorsDat, "sfdoors.golden"},
      {"userinfo.dat", "USERINFO.DAT", ParseUserinfoOverDoorSys, FormatUserinfoDat,
       "userinfo.golden"},
      {"tribbs.sys", "TRIBBS.SYS", ParseTribbsSys, FormatTribbsSys, "tribbs.golden"},
  };
  for (const auto& c : cases) {
    const std::string golden = Fixture("dropfiles/" + std::string(c.golden));
    const std::vector<std::string> lines = FixtureLines("dropfiles/" + std::string(c.fixture));
    for (const char* end : {"\r\n", "\n"}) {
      SCOPED_TRACE(std::string(c.path) + (end[0] == '\n' ? " with LF ends" : ""));
      EXPECT_EQ(ReadVisitWrite(c.parser, c.formatter, c.path, Join(lines, end)), golden);
    }
  }
}

// DOOR.SYS goes back as long as it came, never with lines it did not have; empty directory lines
// (33 and 34) in a whole file do not cut the lines after them.
TEST(DropWriters, DoorSysIsWrittenBackInTheLengthItCameIn) {
  const struct {
    size_t linesRead;
    std::vector<size_t> emptied;
  } cases[] = {{19, {}}, {31, {}}, {32, {}}, {33, {}}, {40, {}}, {52, {}}, {52, {33, 34}}};
  std::vector<std::string> full = FixtureLines("dropfiles/door.sys");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linesRead);
    std::vector<std::string> lines(full.begin(), full.begin() + c.linesRead);
    std::vector<std::string> expected = FixtureLines("dropfiles/door.golden");
    expected.resize(c.linesRead);
    for (size_t n : c.emptied) lines[n - 1] = expected[n - 1] = "";
    EXPECT_EQ(ReadVisitWrite(ParseDoorSys, FormatDoorSys, "DOOR.SYS", Join(lines)), Join(expected));
  }
}

// A visit that changes nothing writes every line back as the BBS wrote it: a number too large
// for the door's field (Synchronet's 4294967295, 32768 in a 16-bit count), a leading zero or
// sign, an empty number line, and the lines the door only passes on.
TEST(DropWriters, NumbersTheDoorDidNotChangeGoBackAsRead) {
  using Changes = std::vector<std::pair<size_t, std::string>>;
  const struct {
    const char* fixture;
    const char* path;
    Parser parser;
    Formatter formatter;
    Changes changes;  // from the fixture, so that every line is one the writer can give back
  } cases[] = {
      {"door.sys", "DOOR.SYS", ParseDoorSys, FormatDoorSys,
       Changes{{4, "02"},
               {15, "4294967295"},
               {16, "0042"},
               {17, "12-19-94"},
               {20, "GR"},
               {21, ""},
               {31, "4294967295"},
               {42, "+5"},
               {46, "32768"},
               {52, "-0"}}},
      {"callinfo.bbs", "CALLINFO.BBS", ParseCallinfoBbs, FormatCallinfoBbs,
       Changes{{4, "4294967295"}, {9, "0012"}, {16, "4294967295"}, {22, "99999"}, {35, "03"}}},
      {"dorinfo1.def", "DORINFO1.DEF", ParseDorinfoDef, FormatDorinfoDef,
       Changes{{11, " 4294967295"}, {12, " 060"}}},
      // As WWIV writes them, without the blank in the sign position.
      {"dorinfo1.def", "DORINFO1.DEF", ParseDorinfoDef, FormatDorinfoDef,
       Changes{{11, "255"}, {12, "60"}}},
      {"sfdoors.dat", "SFDOORS.DAT", ParseSfdoorsDat, FormatSfdoorsDat,
       Changes{{8, "4294967295"}, {11, "0100"}, {16, "4294967296"}, {25, "-99999999999"}}},
      {"userinfo.dat", "USERINFO.DAT", ParseUserinfoOverDoorSys, FormatUserinfoDat,
       Changes{{8, "045"}, {11, "4294967295"}, {13, "32768"}, {17, "4294967295"}}},
      {"tribbs.sys", "TRIBBS.SYS", ParseTribbsSys, FormatTribbsSys,
       Changes{{4, "4294967295"}, {5, "Y"}, {12, "01"}, {18, "Sam Sysop"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<std::string> lines = FixtureLines("dropfiles/" + std::string(c.fixture));
    for (const auto& [n, text] : c.changes) lines[n - 1] = text;
    const std::string bytes = Join(lines);
    DoorContext ctx = Read(c.parser, c.path, bytes);
    ctx.timeLeft = ctx.minutesLeftAtEntry;  // no time has passed
    EXPECT_EQ(c.formatter(ctx), bytes);
  }
}

// What the door changed goes back as its decimal, also from a value held at its field's limit.
TEST(DropWriters, ChangedNumbersGoBackAsTheirDecimals) {
  std::vector<std::string> lines = FixtureLines("dropfiles/door.sys");
  lines[14] = "4294967295";
  lines[18] = "0060";
  DoorContext ctx = Read(ParseDoorSys, "DOOR.SYS", Join(lines));
  ctx.securityLevel -= 1;
  ctx.timeLeft = 55;
  std::vector<std::string> back = Lines(FormatDoorSys(ctx));
  EXPECT_EQ(back[14], "2147483646");
  EXPECT_EQ(back[18], "55");
}

// "--node" names the node for the door's own use (its monitor, its reports); the BBS's node line
// goes back as the BBS wrote it.
TEST(DropWriters, TheDoorsOwnNodeNeverRewritesTheBbsNodeLine) {
  const struct {
    const char* fixture;
    const char* path;
    Parser parser;
    Formatter formatter;
    size_t nodeLine;
  } cases[] = {
      {"door.sys", "DOOR.SYS", ParseDoorSys, FormatDoorSys, 4},
      {"callinfo.bbs", "CALLINFO.BBS", ParseCallinfoBbs, FormatCallinfoBbs, 35},
      {"sfdoors.dat", "SFDOORS.DAT", ParseSfdoorsDat, FormatSfdoorsDat, 24},
      {"tribbs.sys", "TRIBBS.SYS", ParseTribbsSys, FormatTribbsSys, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<std::string> lines = FixtureLines("dropfiles/" + std::string(c.fixture));
    DoorContext ctx = Read(c.parser, c.path, Join(lines));
    ctx.nodeNumber = 7;  // as start-up sets it for "--node 7"
    TenMinuteVisit(ctx);
    EXPECT_EQ(Lines(c.formatter(ctx)).at(c.nodeLine - 1), lines[c.nodeLine - 1]);
  }
}

TEST(DropWriters, CallinfoSpeedCodesGoBackAsTheyCame) {
  const char* codes[] = {"0", "1", "2", "3", "4", "5", "6", "38400"};
  std::vector<std::string> lines = FixtureLines("dropfiles/callinfo.bbs");
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    lines[1] = code;
    std::string back =
        ReadVisitWrite(ParseCallinfoBbs, FormatCallinfoBbs, "CALLINFO.BBS", Join(lines));
    EXPECT_EQ(Lines(back).at(1), code);
  }
}

// A local call goes back with port "COM0"; line 13 is written only when it was there.
TEST(DropWriters, DorinfoLocalCallAndShortFile) {
  std::vector<std::string> lines = FixtureLines("dropfiles/dorinfo1.def");
  lines[4] = "LOCAL";
  lines.pop_back();
  DoorContext ctx = Read(ParseDorinfoDef, "DORINFO1.DEF", Join(lines));
  ctx.isLocal = true;  // as start-up derives it from the connect speed
  TenMinuteVisit(ctx);
  std::vector<std::string> expected = FixtureLines("dropfiles/dorinfo1.golden");
  expected[3] = "COM0";
  expected[4] = "LOCAL";
  expected.pop_back();
  EXPECT_EQ(FormatDorinfoDef(ctx), Join(expected));
}

// A local call goes back as speed "0"; a "0" port speed in TRIBBS.SYS follows the connect speed.
TEST(DropWriters, LocalAndZeroSpeedsGoBackAsZero) {
  const struct {
    const char* fixture;
    const char* golden;
    Parser parser;
    Formatter formatter;
    std::vector<std::pair<size_t, std::string>> read;  // line number, text
    std::vector<std::pair<size_t, std::string>> written;
  } cases[] = {
      {"sfdoors.dat", "sfdoors.golden", ParseSfdoorsDat, FormatSfdoorsDat, {{5, "0"}}, {{5, "0"}}},
      {"tribbs.sys",
       "tribbs.golden",
       ParseTribbsSys,
       FormatTribbsSys,
       {{13, "0"}, {14, "0"}},
       {{13, "0"}, {14, "0"}}},
      {"tribbs.sys",
       "tribbs.golden",
       ParseTribbsSys,
       FormatTribbsSys,
       {{13, "38400"}, {14, "0"}},
       {{13, "38400"}, {14, "38400"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<std::string> lines = FixtureLines("dropfiles/" + std::string(c.fixture));
    for (const auto& [n, text] : c.read) lines[n - 1] = text;
    std::vector<std::string> golden = FixtureLines("dropfiles/" + std::string(c.golden));
    for (const auto& [n, text] : c.written) golden[n - 1] = text;
    EXPECT_EQ(ReadVisitWrite(c.parser, c.formatter, "DROP", Join(lines)), Join(golden));
  }
}

}  // namespace
