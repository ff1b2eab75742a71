#include "dropfile/pcboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"
#include "support/drop_fixtures.h"

namespace {

using drop_test::Fixture;
using drop_test::Join;
using drop_test::Lines;
using drop_test::ReadAt;
using drop_test::TenMinuteVisit;

std::string Pcboard(const std::string& name) {
  return Fixture("pcboard/" + name);
}

int Word(const std::string& bytes, size_t offset) {
  return static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8;
}

// Record n (from 1) of the users-file fixture or a golden users file.
std::string UsersRecord(const std::string& file, long n) {
  return file.substr(static_cast<size_t>(n - 1) * kUsersFileRecordLength, kUsersFileRecordLength);
}

// The steps after PCBOARD.SYS: PCBOARD.DAT names the users file, whose record the call's record
// number picks.
DoorContext WithUsersFile(DoorContext ctx) {
  DropFileRead dat = ParsePcboardDat(Pcboard("pcboard.dat"), ctx);
  EXPECT_FALSE(dat.problem);
  EXPECT_EQ(dat.ctx.usersFilePath, "USERS");
  return ParseUsersFileRecord(UsersRecord(Pcboard("users"), dat.ctx.userRecord), dat.ctx);
}

// A PCBOARD.SYS call read in its steps; the drop file lies in the node directory.
DoorContext PcboardCall(const std::string& pcboardSys = Pcboard("pcboard.sys")) {
  DropFileRead read = ParsePcboardSys(pcboardSys, DoorContext{}, ReadAt("NODE1\\PCBOARD.SYS"));
  EXPECT_FALSE(read.problem);
  return WithUsersFile(read.ctx);
}

DoorContext UsersSysCall(const std::string& usersSys) {
  DropFileRead call = ParsePcboardSysBesideUsersSys(Pcboard("pcboard.sys"), DoorContext{},
                                                    ReadAt("NODE1\\PCBOARD.SYS"));
  EXPECT_FALSE(call.problem);
  DropFileRead read = ParseUsersSys(usersSys, WithUsersFile(call.ctx), ReadAt("NODE1\\USERS.SYS"));
  EXPECT_FALSE(read.problem);
  return read.ctx;
}

// The visit leaves at 10:10.
constexpr LocalDateTime kLeaving{1994, 12, 21, 10, 10, 0};

TEST(PcboardFiles, PcboardSysAndTheUsersFileFillTheContext) {
  DoorContext ctx = PcboardCall();
  EXPECT_EQ(ctx.dropFileKind, DropFileKind::PcboardSys);
  EXPECT_TRUE(ctx.localDisplay);
  EXPECT_FALSE(ctx.printerOn);
  EXPECT_TRUE(ctx.pageBell);
  EXPECT_FALSE(ctx.callerAlarm);
  EXPECT_EQ(ctx.pcbSysopFlag, "");
  EXPECT_TRUE(ctx.errorCorrected);
  EXPECT_EQ(ctx.graphicsMode, "N");
  EXPECT_FALSE(ctx.useColor);
  EXPECT_EQ(ctx.nodeChatFlag, "U");
  EXPECT_EQ(ctx.portSpeed, "38400");
  EXPECT_EQ(ctx.connectSpeed, "14400");
  EXPECT_EQ(ctx.userRecord, 2);
  EXPECT_EQ(ctx.firstName, "JOHN");
  EXPECT_EQ(ctx.password, "SECRET");
  EXPECT_EQ(ctx.logonMinute, 595);
  EXPECT_EQ(ctx.minutesUsed, 3);
  EXPECT_EQ(ctx.logonTime, "09:55");
  EXPECT_EQ(ctx.minutesAllowed, 60);
  EXPECT_EQ(ctx.downloadBytesAllowed, 500 * 1024);
  EXPECT_EQ(ctx.conferenceFrom, "\x03");
  EXPECT_EQ(ctx.languageExt, " SP ");
  EXPECT_EQ(ctx.fullName, "JOHN Q PUBLIC");
  EXPECT_EQ(ctx.minutesLeftAtEntry, 60);
  EXPECT_EQ(ctx.nodeNumber, 3);
  EXPECT_EQ(ctx.comPort, 2);
  EXPECT_EQ(ctx.usersFilePath, "USERS");
  EXPECT_EQ(ctx.city, "ANYTOWN, USA");
  EXPECT_EQ(ctx.dataPhone, "555-111-2222");
  EXPECT_EQ(ctx.homePhone, "555-333-4444");
  EXPECT_EQ(ctx.lastCallDate, "11-30-92");
  EXPECT_EQ(ctx.expertMode, "N");
  EXPECT_EQ(ctx.protocol, "Z");
  EXPECT_EQ(ctx.lastScanDate, "941201");
  EXPECT_EQ(ctx.securityLevel, 20);
  EXPECT_EQ(ctx.timesOn, 42);
  EXPECT_EQ(ctx.pageLength, 23);
  EXPECT_EQ(ctx.uploads, 7);
  EXPECT_EQ(ctx.downloads, 9);
  EXPECT_EQ(ctx.comment, "LIKES TRIVIA" + std::string(18, ' '));
  EXPECT_EQ(ctx.minutesToday, 15);
  EXPECT_EQ(ctx.expirationDate, "951231");
}

TEST(PcboardFiles, TheGraphicsByteGivesYOrN) {
  const struct {
    char byte;
    const char* mode;
    bool color;
  } cases[] = {{'Y', "Y", true}, {'N', "N", false}, {'7', "N", false}, {'y', "N", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    std::string sys = Pcboard("pcboard.sys");
    sys[11] = c.byte;
    DoorContext ctx = PcboardCall(sys);
    EXPECT_EQ(ctx.graphicsMode, c.mode);
    EXPECT_EQ(ctx.useColor, c.color);
  }
}

TEST(PcboardFiles, APcboardSysVisitWritesBackOnlyWhatChanged) {
  DoorContext ctx = PcboardCall();
  TenMinuteVisit(ctx);
  EXPECT_EQ(FormatPcboardSys(ctx), Pcboard("pcboard_ps.golden"));
  EXPECT_EQ(FormatUsersFileRecord(ctx), UsersRecord(Pcboard("users_ps.golden"), ctx.userRecord));
}

// The record is the first 128 bytes of a longer PCBOARD.SYS; what follows it is not the door's.
TEST(PcboardFiles, OnlyTheRecordOfALongerPcboardSysIsTaken) {
  DoorContext ctx = PcboardCall(Pcboard("pcboard.sys") + "\x01\x02 sixteen bytes");
  EXPECT_EQ(ctx.pcboardSysImage, Pcboard("pcboard.sys"));
  TenMinuteVisit(ctx);
  EXPECT_EQ(FormatPcboardSys(ctx), Pcboard("pcboard_ps.golden"));
}

TEST(PcboardFiles, UsersSysVersionsReadAndWriteTheirLayout) {
  const struct {
    const char* fixture;
    const char* golden;
    const char* alias;
  } cases[] = {
      {"users1499.sys", "users1499.golden", ""},
      {"users1500.sys", "users1500.golden", "JQP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    DoorContext ctx = UsersSysCall(Pcboard(c.fixture));
    EXPECT_EQ(ctx.dropFileKind, DropFileKind::UsersSys);
    EXPECT_EQ(ctx.alias, c.alias);
    EXPECT_EQ(ctx.fullName, "JOHN Q PUBLIC");
    EXPECT_EQ(ctx.firstName, "JOHN");
    EXPECT_EQ(ctx.password, "SECRET");
    EXPECT_EQ(ctx.city, "ANYTOWN, USA");
    EXPECT_EQ(ctx.expertMode, "Y");
    EXPECT_EQ(ctx.comment, "LIKES TRIVIA");
    EXPECT_EQ(ctx.dailyDownloadBytes, 123456);
    EXPECT_EQ(ctx.totalDownloadBytes, 7654321);
    EXPECT_EQ(ctx.totalUploadBytes, 1234567);
    EXPECT_EQ(ctx.lastConference, 4);
    EXPECT_EQ(ctx.messagesRead, 32767);  // 100000 does not fit the door's field
    EXPECT_EQ(ctx.messagesLeft, 12);
    EXPECT_EQ(ctx.lastCallDate, "11-30-92");
    EXPECT_EQ(ctx.expirationDate, "951231");
    EXPECT_EQ(ctx.languageExt, "");
    TenMinuteVisit(ctx);
    EXPECT_EQ(FormatUsersSys(ctx, kLeaving), Pcboard(c.golden));
    EXPECT_EQ(FormatPcboardSys(ctx), Pcboard("pcboard_us.golden"));
    EXPECT_EQ(FormatUsersFileRecord(ctx), UsersRecord(Pcboard("users_us.golden"), ctx.userRecord));
  }
}

TEST(PcboardFiles, ExpirationDatesBecomeDayNumbers) {
  const struct {
    const char* date;
    int day;
  } cases[] = {
      {"921221", 33958}, {"000101", 1}, {"000000", 0}, {"991231", 36524}, {"941399", 34432},
  };
  DoorContext ctx = UsersSysCall(Pcboard("users1499.sys"));
  for (const auto& c : cases) {
    ctx.expirationDate = c.date;
    EXPECT_EQ(Word(FormatUsersSys(ctx, kLeaving), 222), c.day) << c.date;
  }
}

TEST(PcboardFiles, TheFilesBesideTheDropFile) {
  EXPECT_EQ(PcboardDatBesidePcboardSys("NODE1\\PCBOARD.SYS"), "NODE1\\PCBOARD.DAT");
  EXPECT_EQ(PcboardDatBesidePcboardSys("PCBOARD.SYS"), "PCBOARD.DAT");
  EXPECT_EQ(BesideUsersSys("C:\\PCB\\NODE2\\USERS.SYS", "PCBOARD.SYS"),
            "C:\\PCB\\NODE2\\PCBOARD.SYS");
  EXPECT_EQ(BesideUsersSys("USERS.SYS", "PCBOARD.DAT"), "PCBOARD.DAT");
}

TEST(PcboardFiles, APcboardDatShortOfALineIsRefused) {
  std::vector<std::string> dat = Lines(Pcboard("pcboard.dat"));
  ASSERT_EQ(dat.size(), 119u);
  DropFileRead whole = ParsePcboardDat(Join(dat), DoorContext{});
  EXPECT_FALSE(whole.problem);
  EXPECT_EQ(whole.ctx.usersFilePath, "USERS");
  dat.pop_back();
  DropFileRead read = ParsePcboardDat(Join(dat), DoorContext{});
  ASSERT_TRUE(read.problem);
  EXPECT_EQ(read.problem->errorNumber, 62);
  EXPECT_EQ(read.problem->detail, "reading a line past the end of a text file");
}

// A record cut short would read its missing bytes as zeros (no minutes, level 0) and write them
// back to the BBS as the caller's: it is refused, with the file's length and its record's.
TEST(PcboardFiles, ARecordCutShortIsRefused) {
  const struct {
    const char* what;
    std::string bytes;
    bool usersSys;
    const char* detail;
  } cases[] = {
      {"PCBOARD.SYS", Pcboard("pcboard.sys").substr(0, 100), false,
       "NODE1\\PCBOARD.SYS has 100 bytes; its record is 128 bytes long"},
      {"USERS.SYS 1499", Pcboard("users1499.sys").substr(0, 257), true,
       "NODE1\\USERS.SYS has 257 bytes; its record is 258 bytes long"},
      {"USERS.SYS 1500", Pcboard("users1500.sys").substr(0, 258), true,
       "NODE1\\USERS.SYS has 258 bytes; its record is 285 bytes long"},
      {"empty USERS.SYS", "", true, "NODE1\\USERS.SYS has 0 bytes; its record is 258 bytes long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileRead read = c.usersSys
                            ? ParseUsersSys(c.bytes, DoorContext{}, ReadAt("NODE1\\USERS.SYS"))
                            : ParsePcboardSys(c.bytes, DoorContext{}, ReadAt("NODE1\\PCBOARD.SYS"));
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(read.problem->errorNumber, 62);
    EXPECT_EQ(read.problem->detail, c.detail);
    EXPECT_EQ(read.ctx.pcboardSysImage, "");
    EXPECT_EQ(read.ctx.usersSysImage, "");
  }
}

}  // namespace
