#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "game/program_state.h"
#include "platform/text_screen.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

std::string PcboardFixture(const std::string& name) {
  std::ifstream in(FixturePath("pcboard/" + name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int Word(const std::string& bytes, size_t offset) {
  return static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8;
}

// The drop files lie in the node directory under lower-case names; the configuration file names
// them in upper case with backslashes. PCBOARD.DAT names the users file USERS in the door
// directory.
class PcboardFiles : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::filesystem::create_directory(std::filesystem::path(dir) / "node1");
    CopyFixture("pcboard/pcboard.sys", "node1/pcboard.sys");
    CopyFixture("pcboard/pcboard.dat", "node1/pcboard.dat");
    CopyFixture("pcboard/users", "USERS");
  }
  void PcboardCall() { door.dropFilePath = "NODE1\\PCBOARD.SYS"; }
  void UsersSysCall(const std::string& fixture) {
    CopyFixture("pcboard/" + fixture, "node1/users.sys");
    door.dropFilePath = "NODE1\\USERS.SYS";
  }
  // Changes one byte of the PCBOARD.SYS of the node directory.
  void PatchPcboardSys(size_t offset, const std::string& bytes) {
    std::string sys = PcboardFixture("pcboard.sys");
    sys.replace(offset, bytes.size(), bytes);
    WriteFile("node1/pcboard.sys", sys);
  }
  // The visit leaves at 10:10.
  void Visit() {
    TenMinuteVisit();
    machine.SetNow(1994, 12, 21, 10, 10, 0);
  }
  std::string ErrorLog() const { return ReadFile("TESSEL.ERR"); }
};

TEST_F(PcboardFiles, PcboardSysAndTheUsersFileFillTheContext) {
  PcboardCall();
  ASSERT_EQ(Run(ReadPcboardSys), 0);
  EXPECT_EQ(door.dropFileKind, DropFileKind::PcboardSys);
  EXPECT_EQ(door.localDisplay, kTrue);
  EXPECT_EQ(door.printerOn, kFalse);
  EXPECT_EQ(door.pageBell, kTrue);
  EXPECT_EQ(door.callerAlarm, kFalse);
  EXPECT_EQ(door.pcbSysopFlag, "");
  EXPECT_EQ(door.errorCorrected, kTrue);
  EXPECT_EQ(door.graphicsMode, "N");
  EXPECT_EQ(door.useColor, kFalse);
  EXPECT_EQ(door.nodeChatFlag, "U");
  EXPECT_EQ(door.portSpeed, "38400");
  EXPECT_EQ(door.connectSpeed, "14400");
  EXPECT_EQ(door.userRecord, 2);
  EXPECT_EQ(door.firstName, "JOHN");
  EXPECT_EQ(door.password, "SECRET");
  EXPECT_EQ(door.logonMinute, 595);
  EXPECT_EQ(door.minutesUsed, 3);
  EXPECT_EQ(door.logonTime, "09:55");
  EXPECT_EQ(door.minutesAllowed, 60);
  EXPECT_EQ(door.downloadBytesAllowed, 500 * 1024);
  EXPECT_EQ(door.conferenceFrom, "\x03");
  EXPECT_EQ(door.languageExt, " SP ");
  EXPECT_EQ(door.fullName, "JOHN Q PUBLIC");
  EXPECT_EQ(door.minutesLeftAtEntry, 60);
  EXPECT_EQ(door.nodeNumber, 3);
  EXPECT_EQ(door.comPort, 2);
  EXPECT_EQ(door.pcboardDatPath, "NODE1\\PCBOARD.DAT");
  EXPECT_EQ(door.usersFilePath, "USERS");
  EXPECT_EQ(door.city, "ANYTOWN, USA");
  EXPECT_EQ(door.dataPhone, "555-111-2222");
  EXPECT_EQ(door.homePhone, "555-333-4444");
  EXPECT_EQ(door.lastCallDate, "11-30-92");
  EXPECT_EQ(door.expertMode, "N");
  EXPECT_EQ(door.protocol, "Z");
  EXPECT_EQ(door.lastScanDate, "941201");
  EXPECT_EQ(door.securityLevel, 20);
  EXPECT_EQ(door.timesOn, 42);
  EXPECT_EQ(door.pageLength, 23);
  EXPECT_EQ(door.uploads, 7);
  EXPECT_EQ(door.downloads, 9);
  EXPECT_EQ(door.comment, "LIKES TRIVIA" + std::string(18, ' '));
  EXPECT_EQ(door.minutesToday, 15);
  EXPECT_EQ(door.expirationDate, "951231");
}

TEST_F(PcboardFiles, TheGraphicsByteGivesYOrN) {
  const struct {
    char byte;
    const char* mode;
    Flag color;
  } cases[] = {{'Y', "Y", kTrue}, {'N', "N", kFalse}, {'7', "N", kFalse}, {'y', "N", kFalse}};
  for (const auto& c : cases) {
    ResetProgramState();
    PatchPcboardSys(11, std::string(1, c.byte));
    PcboardCall();
    ASSERT_EQ(Run(ReadPcboardSys), 0);
    EXPECT_EQ(door.graphicsMode, c.mode) << c.byte;
    EXPECT_EQ(door.useColor, c.color) << c.byte;
  }
}

TEST_F(PcboardFiles, APcboardSysVisitWritesBackOnlyWhatChanged) {
  PcboardCall();
  ASSERT_EQ(Run(ReadPcboardSys), 0);
  Visit();
  ASSERT_EQ(Run(WritePcboardSys), 0);
  EXPECT_EQ(ReadFile("node1/pcboard.sys"), PcboardFixture("pcboard_ps.golden"));
  EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users_ps.golden"));
}

TEST_F(PcboardFiles, BytesPastTheRecordOfALongerPcboardSysStay) {
  std::string tail = "\x01\x02 sixteen bytes";
  WriteFile("node1/pcboard.sys", PcboardFixture("pcboard.sys") + tail);
  PcboardCall();
  ASSERT_EQ(Run(ReadPcboardSys), 0);
  Visit();
  ASSERT_EQ(Run(WritePcboardSys), 0);
  EXPECT_EQ(ReadFile("node1/pcboard.sys"), PcboardFixture("pcboard_ps.golden") + tail);
}

TEST_F(PcboardFiles, UsersSysVersionsReadAndWriteTheirLayout) {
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
    ResetProgramState();
    CopyFixture("pcboard/pcboard.sys", "node1/pcboard.sys");
    CopyFixture("pcboard/users", "USERS");
    UsersSysCall(c.fixture);
    ASSERT_EQ(Run(ReadUsersSys), 0);
    EXPECT_EQ(door.dropFileKind, DropFileKind::UsersSys);
    EXPECT_EQ(door.alias, c.alias);
    EXPECT_EQ(door.fullName, "JOHN Q PUBLIC");
    EXPECT_EQ(door.firstName, "JOHN");
    EXPECT_EQ(door.password, "SECRET");
    EXPECT_EQ(door.city, "ANYTOWN, USA");
    EXPECT_EQ(door.expertMode, "Y");
    EXPECT_EQ(door.comment, "LIKES TRIVIA");
    EXPECT_EQ(door.dailyDownloadBytes, 123456);
    EXPECT_EQ(door.totalDownloadBytes, 7654321);
    EXPECT_EQ(door.totalUploadBytes, 1234567);
    EXPECT_EQ(door.lastConference, 4);
    EXPECT_EQ(door.messagesRead, 32767);  // 100000 does not fit the door's field
    EXPECT_EQ(door.messagesLeft, 12);
    EXPECT_EQ(door.lastCallDate, "11-30-92");
    EXPECT_EQ(door.expirationDate, "951231");
    EXPECT_EQ(door.languageExt, "");
    Visit();
    ASSERT_EQ(Run(WriteUsersSys), 0);
    EXPECT_EQ(ReadFile("node1/users.sys"), PcboardFixture(c.golden));
    EXPECT_EQ(ReadFile("node1/pcboard.sys"), PcboardFixture("pcboard_us.golden"));
    EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users_us.golden"));
  }
}

TEST_F(PcboardFiles, ExpirationDatesBecomeDayNumbers) {
  const struct {
    const char* date;
    int day;
  } cases[] = {
      {"921221", 33958}, {"000101", 1}, {"000000", 0}, {"991231", 36524}, {"941399", 34432},
  };
  UsersSysCall("users1499.sys");
  ASSERT_EQ(Run(ReadUsersSys), 0);
  for (const auto& c : cases) {
    door.expirationDate = c.date;
    ASSERT_EQ(Run(WriteUsersSys), 0);
    EXPECT_EQ(Word(ReadFile("node1/users.sys"), 222), c.day) << c.date;
  }
}

TEST_F(PcboardFiles, PcbdatNamesPcboardDatWhenSet) {
  std::filesystem::rename(std::filesystem::path(dir) / "node1/pcboard.dat",
                          std::filesystem::path(dir) / "elsewhere.dat");
  machine.env["PCBDAT"] = "ELSEWHERE.DAT";
  PcboardCall();
  ASSERT_EQ(Run(ReadPcboardSys), 0);
  EXPECT_EQ(door.pcboardDatPath, "ELSEWHERE.DAT");
  EXPECT_EQ(door.city, "ANYTOWN, USA");
}

TEST_F(PcboardFiles, AMissingPcboardSysShowsTheNoticeAndIsLogged) {
  std::filesystem::remove(std::filesystem::path(dir) / "node1/pcboard.sys");
  PcboardCall();
  machine.limitSeconds = 3;  // stop inside the notice's pause, before the error trap's banner
  EXPECT_THROW(Run(ReadPcboardSys), VirtualTimeLimit);
  EXPECT_EQ(ScreenRow(19).substr(19, 27), "Error reading System File!!");
  EXPECT_EQ(localScreen.At(19, 20).attr, 0x0C);  // light red

  ResetProgramState();
  machine.limitSeconds = 60;
  PcboardCall();
  EXPECT_EQ(Run(ReadPcboardSys), 1);
  EXPECT_EQ(ErrorLog().rfind("Tessel: ERROR #  53  in Line 50  ON ", 0), 0u) << ErrorLog();
  EXPECT_GE(machine.ElapsedSeconds(), 3.9);
}

TEST_F(PcboardFiles, AnEmptyConnectSpeedEndsSilently) {
  PatchPcboardSys(18, "     ");
  PcboardCall();
  EXPECT_EQ(Run(ReadPcboardSys), 1);
  EXPECT_FALSE(Exists("TESSEL.ERR"));
  EXPECT_EQ(machine.ElapsedSeconds(), 0);
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
}

TEST_F(PcboardFiles, UsersSysWithoutAWholePcboardSysShowsItsNotice) {
  for (bool missing : {false, true}) {
    ResetProgramState();
    if (missing)
      std::filesystem::remove(std::filesystem::path(dir) / "node1/pcboard.sys");
    else
      WriteFile("node1/pcboard.sys", PcboardFixture("pcboard.sys").substr(0, 127));
    UsersSysCall("users1499.sys");
    EXPECT_EQ(Run(ReadUsersSys), 1);
    EXPECT_EQ(ScreenRow(1).substr(0, 25), "Error reading PCBOARD.SYS");
    EXPECT_FALSE(Exists("TESSEL.ERR"));
    EXPECT_EQ(Exists("node1/pcboard.sys"), !missing);  // nothing is created
  }
}

TEST_F(PcboardFiles, FileErrorsGoToTheErrorTrap) {
  const struct {
    const char* what;
    size_t offset;  // of PCBOARD.SYS
    std::string bytes;
    int dropLines;  // lines of PCBOARD.DAT left out at its end
    const char* logged;
  } cases[] = {
      {"PCBOARD.DAT short of a line", 0, "-1", 1, "ERROR #  62 "},
      {"record 0", 23, std::string(2, '\0'), 0, "ERROR #  63 "},
      {"record past the end", 23, std::string("\x03\x00", 2), 0, "ERROR #  63 "},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
    PatchPcboardSys(c.offset, c.bytes);
    std::vector<std::string> dat = SplitLines(PcboardFixture("pcboard.dat"));
    dat.resize(dat.size() - static_cast<size_t>(c.dropLines));
    WriteFile("node1/pcboard.dat", JoinLines(dat));
    PcboardCall();
    EXPECT_EQ(Run(ReadPcboardSys), 1) << c.what;
    EXPECT_NE(ErrorLog().find(c.logged), std::string::npos) << c.what << ": " << ErrorLog();
    EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users")) << c.what;
  }
}

// A record cut short would read its missing bytes as zeros (no minutes, level 0) and write them
// back to the BBS as the caller's: it is refused under the reader's label, and nothing changes.
TEST_F(PcboardFiles, ARecordCutShortIsRefusedAndLeftAsItWas) {
  const struct {
    const char* what;
    const char* file;  // in the node directory
    std::string bytes;
    bool usersSys;
    const char* logged;
    const char* detail;
  } cases[] = {
      {"PCBOARD.SYS", "node1/pcboard.sys", PcboardFixture("pcboard.sys").substr(0, 100), false,
       "ERROR #  62  in Line 50 ",
       "NODE1\\PCBOARD.SYS has 100 bytes; its record is 128 bytes long"},
      {"USERS.SYS 1499", "node1/users.sys", PcboardFixture("users1499.sys").substr(0, 257), true,
       "ERROR #  62  in Line 60 ", "NODE1\\USERS.SYS has 257 bytes; its record is 258 bytes long"},
      {"USERS.SYS 1500", "node1/users.sys", PcboardFixture("users1500.sys").substr(0, 258), true,
       "ERROR #  62  in Line 60 ", "NODE1\\USERS.SYS has 258 bytes; its record is 285 bytes long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProgramState();
    std::filesystem::remove(std::filesystem::path(dir) / "TESSEL.ERR");
    CopyFixture("pcboard/pcboard.sys", "node1/pcboard.sys");
    if (c.usersSys)
      UsersSysCall("users1499.sys");
    else
      PcboardCall();
    WriteFile(c.file, c.bytes);
    EXPECT_EQ(Run(c.usersSys ? ReadUsersSys : ReadPcboardSys), 1);
    EXPECT_NE(ErrorLog().find(c.logged), std::string::npos) << ErrorLog();
    EXPECT_EQ(ScreenRow(22).substr(0, std::string(c.detail).size()), c.detail);
    EXPECT_EQ(ReadFile(c.file), c.bytes);
    EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users"));
  }
}

}  // namespace
