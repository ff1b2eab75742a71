// The session's drop-file work: finding the files under their DOS names, the missing-file notice,
// the location labels of TESSEL.ERR, the files the readers refuse left as they were, and the
// writers putting the bytes where they belong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/error_text.h"
#include "core/process_end.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Base fixture for the drop-file tests. Tests that loop over cases build a fresh Door on the
// shared machine and directory for each round, so session state starts new while files and the
// clock carry over unless the round resets them.
class DropFilesSession : public DoorTest {
 protected:
  // Returns the whole log, earlier entries included. Tests that expect a line at the very start
  // therefore remove the file before the round.
  std::string ErrorLog() const { return ReadFile("TESSEL.ERR"); }
  // The TESSEL.ERR line of an error logged just now.
  std::string LogLine(int error, int label) { return ErrorLogLine(error, label, machine.Now()); }
  // fs::remove returns false for a file that does not exist instead of throwing, so rounds can
  // clear TESSEL.ERR before anything has been logged.
  void RemoveFile(const std::string& name) const { fs::remove(fs::path(dir) / name); }
  // Removes subdirectories with their contents too, but keeps the door directory itself, which the
  // next round writes into.
  void EmptyTheDoorDirectory() const {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
  // The text of a row of a session's local screen, 80 characters.
  static std::string RowOf(const Door& session, int row) {
    std::string text;
    // Rows and columns of the screen count from 1, so column c ends up at index c - 1 of the
    // returned string.
    for (int col = 1; col <= TextScreen::kCols; ++col)
      text += char(session.terminal.screen.At(row, col).ch);
    return text;
  }
};

// A missing file ends the door through the error trap with 53 and the format's label; a GTUSER.BBS
// without its nine fields is a read error under its label. The DOOR.SYS beside a USERINFO.DAT is
// looked for first, under its own label.
TEST_F(DropFilesSession, AMissingOrUnreadableFileEndsTheDoorUnderItsLabel) {
  const struct {
    const char* dosName;
    DropFileKind kind;
    std::vector<std::pair<std::string, std::string>> present;  // name, bytes
    int error;
    // The three USERINFO.DAT rows pin the search order: with only DOOR.SYS present the label is
    // 75, while with only USERINFO.DAT, or with neither file, it is 30.
    int label;
  } cases[] = {
      {"CALLINFO.BBS", DropFileKind::CallinfoBbs, {}, 53, 20},
      {"DOOR.SYS", DropFileKind::DoorSys, {}, 53, 30},
      {"DORINFO1.DEF", DropFileKind::DorinfoDef, {}, 53, 40},
      {"GTUSER.BBS", DropFileKind::GtuserBbs, {}, 53, 45},
      {"TRIBBS.SYS", DropFileKind::TribbsSys, {}, 53, 73},
      {"USERINFO.DAT",
       DropFileKind::UserinfoDat,
       {{"DOOR.SYS", drop_test::Fixture("dropfiles/door.sys")}},
       53,
       75},
      {"USERINFO.DAT",
       DropFileKind::UserinfoDat,
       {{"USERINFO.DAT", drop_test::Fixture("dropfiles/userinfo.dat")}},
       53,
       30},
      {"USERINFO.DAT", DropFileKind::UserinfoDat, {}, 53, 30},
      {"SFDOORS.DAT", DropFileKind::SfdoorsDat, {}, 53, 120},
      {"GTUSER.BBS", DropFileKind::GtuserBbs, {{"GTUSER.BBS", ""}}, 62, 45},
      {"GTUSER.BBS", DropFileKind::GtuserBbs, {{"GTUSER.BBS", "   \r\n"}}, 62, 45},
      {"GTUSER.BBS",
       DropFileKind::GtuserBbs,
       {{"GTUSER.BBS", "A JOHN SMITH 1 2400 ANSI 12-19-94 60 09:30\r\n"}},
       62,
       45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dosName) + " label " + std::to_string(c.label));
    // Also removes the log of the round before. Several rows share error and label, such as the
    // GTUSER.BBS rows with 62 and 45, and a leftover line could otherwise satisfy the search
    // below.
    EmptyTheDoorDirectory();
    for (const auto& [name, bytes] : c.present) WriteFile(name, bytes);
    Door session(machine, Setup());
    session.ctx.dropFilePath = c.dosName;
    // The reader does not return an error to its caller; the failure shows as the exit code of Run
    // and as a line in TESSEL.ERR.
    EXPECT_EQ(Run(session, [&] { session.ReadDropFile(c.kind); }), kFatalExitCode);
    EXPECT_NE(ErrorLog().find(LogLine(c.error, c.label)), std::string::npos) << ErrorLog();
  }
}

// A file cut short before the line with the caller's minutes left is refused under the reader's
// label, the file named with its line counts under the banner, and the file left as it was. One
// line more and it is read.
TEST_F(DropFilesSession, AFileCutShortIsRefusedUnderItsLabelAndLeftAsItWas) {
  const struct {
    const char* dosName;
    const char* fixture;
    DropFileKind kind;
    // Counted from 1, so it is also the smallest number of lines with which the file is accepted.
    size_t minutesLine;
    int label;
    const char* shortName;  // the file that is cut short, when it is not the one read
  } cases[] = {
      {"DOOR.SYS", "door.sys", DropFileKind::DoorSys, 19, 30, nullptr},
      {"CALLINFO.BBS", "callinfo.bbs", DropFileKind::CallinfoBbs, 5, 20, nullptr},
      {"DORINFO1.DEF", "dorinfo1.def", DropFileKind::DorinfoDef, 12, 40, nullptr},
      {"SFDOORS.DAT", "sfdoors.dat", DropFileKind::SfdoorsDat, 7, 120, nullptr},
      {"USERINFO.DAT", "userinfo.dat", DropFileKind::UserinfoDat, 8, 75, nullptr},
      {"USERINFO.DAT", "door.sys", DropFileKind::UserinfoDat, 19, 30, "DOOR.SYS"},
      {"TRIBBS.SYS", "tribbs.sys", DropFileKind::TribbsSys, 7, 73, nullptr},
  };
  for (const auto& c : cases) {
    const std::string shortName = c.shortName != nullptr ? c.shortName : c.dosName;
    // Tries both sides of the limit: for DOOR.SYS the counts are 0, 1, 18 and 19, of which only 19
    // is read. The counts 0 and 1 also cover the plural and singular wording of the message.
    for (size_t lines : {size_t{0}, size_t{1}, c.minutesLine - 1, c.minutesLine}) {
      SCOPED_TRACE(shortName + " with " + std::to_string(lines) + " lines");
      RemoveFile("TESSEL.ERR");
      // This format needs two files. Both are laid out whole first, and the write further down
      // then replaces just the one under test, so a refusal can be traced to that file. Swapping
      // the two steps would undo the cut.
      if (std::string(c.dosName) == "USERINFO.DAT") {
        WriteFile("USERINFO.DAT", drop_test::Fixture("dropfiles/userinfo.dat"));
        WriteFile("DOOR.SYS", drop_test::Fixture("dropfiles/door.sys"));
      }
      std::vector<std::string> kept =
          drop_test::FixtureLines(std::string("dropfiles/") + c.fixture);
      // Only shortens as long as the fixture has at least minutesLine lines; with a shorter
      // fixture resize would append empty lines instead.
      kept.resize(lines);
      const std::string bytes = drop_test::Join(kept);
      WriteFile(shortName, bytes);
      Door session(machine, Setup());
      session.ctx.dropFilePath = c.dosName;
      int exitCode = Run(session, [&] { session.ReadDropFile(c.kind); });
      // Checked before the outcomes split, because reading must leave the bytes alone whether the
      // file is refused or accepted.
      EXPECT_EQ(ReadFile(shortName), bytes);
      if (lines == c.minutesLine) {
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(Exists("TESSEL.ERR"));
        continue;
      }
      EXPECT_EQ(exitCode, kFatalExitCode);
      // rfind with position 0 can match only at the start, so this asks for the line to be the
      // first in the log, not merely somewhere in it.
      EXPECT_EQ(ErrorLog().rfind(LogLine(62, c.label), 0), 0u) << ErrorLog();
      std::string counted = lines == 1 ? "1 line" : std::to_string(lines) + " lines";
      EXPECT_EQ(TrimRight(RowOf(session, 22)), shortName + " has " + counted +
                                                   "; the caller's minutes left are on line " +
                                                   std::to_string(c.minutesLine));
    }
  }
}

// The drop file is found under the name the configuration file gives, whatever the case of the
// file in the directory, and goes back to that file; no file of the configured name is made.
TEST_F(DropFilesSession, TheFileIsFoundAndWrittenBackWhateverItsCase) {
  const struct {
    const char* fixture;
    const char* fileName;  // as it lies in the door directory
    const char* dosName;   // as the configuration file names it
    DropFileKind kind;
    const char* golden;
  } cases[] = {
      {"door.sys", "door.sys", "DOOR.SYS", DropFileKind::DoorSys, "door.golden"},
      {"dorinfo1.def", "dorinfo1.def", "DORINFO1.DEF", DropFileKind::DorinfoDef, "dorinfo1.golden"},
      {"tribbs.sys", "tribbs.sys", "TRIBBS.SYS", DropFileKind::TribbsSys, "tribbs.golden"},
      {"callinfo.bbs", "CALLINFO.BBS", "CALLINFO.BBS", DropFileKind::CallinfoBbs,
       "callinfo.golden"},
      {"sfdoors.dat", "SFDOORS.DAT", "SFDOORS.DAT", DropFileKind::SfdoorsDat, "sfdoors.golden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    EmptyTheDoorDirectory();
    // Joins the lines with a line feed alone, so the reader has to cope with that line end, and
    // the file written back must still equal the golden byte for byte.
    WriteFile(
        c.fileName,
        drop_test::Join(drop_test::FixtureLines(std::string("dropfiles/") + c.fixture), "\n"));
    Door session(machine, Setup());
    session.ctx.dropFilePath = c.dosName;
    // Read, visit and write share one run and one session: the writer takes its path and kind from
    // what the session holds after the read.
    ASSERT_EQ(Run(session,
                  [&] {
                    session.ReadDropFile(c.kind);
                    drop_test::TenMinuteVisit(session.ctx);
                    session.WriteDropFile();
                  }),
              0);
    EXPECT_EQ(ReadFile(c.fileName), drop_test::Fixture(std::string("dropfiles/") + c.golden));
    // Where both names are spelled alike the file rightly exists under the configured name, so the
    // check applies only to rows whose names differ in case.
    if (std::string(c.fileName) != c.dosName) {
      EXPECT_FALSE(Exists(c.dosName));
    }
  }
}

TEST_F(DropFilesSession, UserinfoIsWrittenBackAndTheDoorSysBesideItIsLeftAlone) {
  CopyFixture("dropfiles/door.sys", "DOOR.SYS");
  CopyFixture("dropfiles/userinfo.dat", "USERINFO.DAT");
  door.ctx.dropFilePath = "USERINFO.DAT";
  ASSERT_EQ(Run([&] {
              door.ReadDropFile(DropFileKind::UserinfoDat);
              // Reading this format goes through DOOR.SYS as well. Path and kind must still name
              // USERINFO.DAT afterwards, since WriteDropFile is called without arguments and
              // depends on the session for its target.
              EXPECT_EQ(door.ctx.dropFilePath, "USERINFO.DAT");
              EXPECT_EQ(door.ctx.dropFileKind, DropFileKind::UserinfoDat);
              drop_test::TenMinuteVisit(door.ctx);
              door.WriteDropFile();
            }),
            0);
  EXPECT_EQ(ReadFile("USERINFO.DAT"), drop_test::Fixture("dropfiles/userinfo.golden"));
  EXPECT_EQ(ReadFile("DOOR.SYS"), drop_test::Fixture("dropfiles/door.sys"));
}

// Each writer logs a failure under its own label, whatever ran before it.
TEST_F(DropFilesSession, AFailedWriteIsLoggedUnderTheWritersLabel) {
  const struct {
    const char* fixture;
    const char* dosName;
    DropFileKind kind;
    int label;
  } cases[] = {
      {"door.sys", "NODE/DOOR.SYS", DropFileKind::DoorSys, 130},
      {"callinfo.bbs", "NODE/CALLINFO.BBS", DropFileKind::CallinfoBbs, 135},
      {"dorinfo1.def", "NODE/DORINFO1.DEF", DropFileKind::DorinfoDef, 140},
      {"sfdoors.dat", "NODE/SFDOORS.DAT", DropFileKind::SfdoorsDat, 145},
      {"userinfo.dat", "NODE/USERINFO.DAT", DropFileKind::UserinfoDat, 150},
      {"tribbs.sys", "NODE/TRIBBS.SYS", DropFileKind::TribbsSys, 155},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dosName);
    RemoveFile("TESSEL.ERR");
    // Needed in each round, because the round before ended by removing the directory.
    fs::create_directory(fs::path(dir) / "NODE");
    // Only the USERINFO.DAT row needs this companion file; in the DOOR.SYS row the next copy puts
    // the same fixture in the same place.
    CopyFixture("dropfiles/door.sys", "NODE/DOOR.SYS");
    CopyFixture("dropfiles/" + std::string(c.fixture), c.dosName);
    Door session(machine, Setup());
    session.ctx.dropFilePath = c.dosName;
    // The read has to succeed first, so that the error checked later can come only from the write.
    ASSERT_EQ(Run(session, [&] { session.ReadDropFile(c.kind); }), 0);
    fs::remove_all(fs::path(dir) / "NODE");            // the node directory is gone
    // Puts a foreign label in the trap. If a writer failed to set its own before touching the
    // file, the log would show this one instead of, say, 130 for DOOR.SYS.
    session.errorTrap.label = DoorLabel::kScreenFile;  // a screen file was shown
    EXPECT_EQ(Run(session, [&] { session.WriteDropFile(); }), kFatalExitCode);
    EXPECT_EQ(ErrorLog().rfind(LogLine(53, c.label), 0), 0u) << ErrorLog();
  }
}

// Reads in binary mode so that control bytes and line ends of the records arrive unchanged. A file
// that cannot be opened gives an empty string.
std::string PcboardFixture(const std::string& name) {
  std::ifstream in(FixturePath("pcboard/" + name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The PCBoard files lie in the node directory under lower-case names; the configuration file
// names them in upper case with backslashes. PCBOARD.DAT names the users file USERS in the door
// directory.
class PcboardSession : public DropFilesSession {
 protected:
  void SetUp() override {
    DropFilesSession::SetUp();
    fs::create_directory(fs::path(dir) / "node1");
    LayOut();
  }
  // Kept apart from SetUp so that a loop can call it again and undo what the previous round wrote,
  // cut or patched in these three files. USERS.SYS is not among them; UsersSysCall adds it.
  void LayOut() {
    CopyFixture("pcboard/pcboard.sys", "node1/pcboard.sys");
    CopyFixture("pcboard/pcboard.dat", "node1/pcboard.dat");
    CopyFixture("pcboard/users", "USERS");
  }
  static void PcboardCall(Door& session) { session.ctx.dropFilePath = "NODE1\\PCBOARD.SYS"; }
  void UsersSysCall(Door& session, const std::string& fixture) {
    CopyFixture("pcboard/" + fixture, "node1/users.sys");
    session.ctx.dropFilePath = "NODE1\\USERS.SYS";
  }
  // Changes bytes of the PCBOARD.SYS of the node directory.
  void PatchPcboardSys(size_t offset, const std::string& bytes) {
    // Starts from the fixture, not from the file in the directory, so patches of successive rounds
    // do not pile up. Replacing as many bytes as are given keeps the record's length.
    std::string sys = PcboardFixture("pcboard.sys");
    sys.replace(offset, bytes.size(), bytes);
    WriteFile("node1/pcboard.sys", sys);
  }
  // The visit leaves at 10:10.
  void Visit(Door& session) {
    drop_test::TenMinuteVisit(session.ctx);
    // Must come between read and write, as the writer is to see the later time. This is why the
    // tests using Visit read and write in two separate runs.
    machine.SetNow(1994, 12, 21, 10, 10, 0);
  }
};

TEST_F(PcboardSession, APcboardSysVisitWritesBackOnlyWhatChanged) {
  PcboardCall(door);
  ASSERT_EQ(Run([&] { door.ReadDropFile(DropFileKind::PcboardSys); }), 0);
  // The configuration gave only NODE1\PCBOARD.SYS; the path of PCBOARD.DAT is formed with the same
  // directory, in the DOS spelling.
  EXPECT_EQ(door.ctx.pcboardDatPath, "NODE1\\PCBOARD.DAT");
  EXPECT_EQ(door.ctx.city, "ANYTOWN, USA");
  Visit(door);
  ASSERT_EQ(Run([&] { door.WriteDropFile(); }), 0);
  EXPECT_EQ(ReadFile("node1/pcboard.sys"), PcboardFixture("pcboard_ps.golden"));
  EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users_ps.golden"));
}

TEST_F(PcboardSession, BytesPastTheRecordOfALongerPcboardSysStay) {
  // Sixteen extra bytes, two of them control characters. They must come back behind the updated
  // record, so the writer may neither truncate the file nor rewrite it from the record alone.
  std::string tail = "\x01\x02 sixteen bytes";
  WriteFile("node1/pcboard.sys", PcboardFixture("pcboard.sys") + tail);
  PcboardCall(door);
  ASSERT_EQ(Run([&] { door.ReadDropFile(DropFileKind::PcboardSys); }), 0);
  Visit(door);
  ASSERT_EQ(Run([&] { door.WriteDropFile(); }), 0);
  EXPECT_EQ(ReadFile("node1/pcboard.sys"), PcboardFixture("pcboard_ps.golden") + tail);
}

TEST_F(PcboardSession, AUsersSysVisitWritesBackItsThreeFiles) {
  for (const char* version : {"1499", "1500"}) {
    SCOPED_TRACE(version);
    // The first round leaves the updated PCBOARD.SYS and USERS behind; the second must start from
    // the original bytes or its goldens would not match.
    LayOut();
    Door session(machine, Setup());
    UsersSysCall(session, std::string("users") + version + ".sys");
    ASSERT_EQ(Run(session, [&] { session.ReadDropFile(DropFileKind::UsersSys); }), 0);
    EXPECT_EQ(session.ctx.dropFileKind, DropFileKind::UsersSys);
    EXPECT_EQ(session.ctx.pcboardDatPath, "NODE1\\PCBOARD.DAT");
    Visit(session);
    ASSERT_EQ(Run(session, [&] { session.WriteDropFile(); }), 0);
    EXPECT_EQ(ReadFile("node1/users.sys"),
              PcboardFixture(std::string("users") + version + ".golden"));
    EXPECT_EQ(ReadFile("node1/pcboard.sys"), PcboardFixture("pcboard_us.golden"));
    EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users_us.golden"));
  }
}

TEST_F(PcboardSession, PcbdatNamesPcboardDatWhenSet) {
  // Moves the file instead of copying it, so a reader that ignored PCBDAT and looked in the node
  // directory would find nothing.
  fs::rename(fs::path(dir) / "node1/pcboard.dat", fs::path(dir) / "elsewhere.dat");
  machine.env["PCBDAT"] = "ELSEWHERE.DAT";
  PcboardCall(door);
  ASSERT_EQ(Run([&] { door.ReadDropFile(DropFileKind::PcboardSys); }), 0);
  EXPECT_EQ(door.ctx.pcboardDatPath, "ELSEWHERE.DAT");
  EXPECT_EQ(door.ctx.city, "ANYTOWN, USA");
}

TEST_F(PcboardSession, AMissingPcboardSysShowsTheNoticeAndIsLogged) {
  RemoveFile("node1/pcboard.sys");
  PcboardCall(door);
  machine.limitSeconds = 3;  // stop inside the notice's pause, before the error trap's banner
  EXPECT_THROW(Run([&] { door.ReadDropFile(DropFileKind::PcboardSys); }), VirtualTimeLimit);
  // Index 19 of the string is column 20, the same cell whose colour is checked next; the notice is
  // 27 characters long.
  EXPECT_EQ(ScreenRow(19).substr(19, 27), "Error reading System File!!");
  EXPECT_EQ(door.terminal.screen.At(19, 20).attr, 0x0C);  // light red

  machine.limitSeconds = 60;
  // The first session was broken off by the time limit inside its pause, so the full course needs
  // a new one. The limit is raised to 60 to let the pause run out.
  Door session(machine, Setup());
  PcboardCall(session);
  double before = machine.ElapsedSeconds();
  EXPECT_EQ(Run(session, [&] { session.ReadDropFile(DropFileKind::PcboardSys); }), 1);
  EXPECT_EQ(ErrorLog().rfind("Tessel: ERROR #  53  in Line 50  ON ", 0), 0u) << ErrorLog();
  // Measured as a difference because the machine's clock already ran during the first session. The
  // notice has to stay for about four seconds.
  EXPECT_GE(machine.ElapsedSeconds() - before, 3.9);
}

TEST_F(PcboardSession, AnEmptyConnectSpeedEndsSilently) {
  // Five blanks cover bytes 18 to 22 and stop just before the record number at offset 23, which
  // stays valid.
  PatchPcboardSys(18, "     ");
  PcboardCall(door);
  EXPECT_EQ(Run([&] { door.ReadDropFile(DropFileKind::PcboardSys); }), 1);
  EXPECT_FALSE(Exists("TESSEL.ERR"));
  // No virtual time has passed, so neither a notice with its pause nor the error trap's banner can
  // have held the caller.
  EXPECT_EQ(machine.ElapsedSeconds(), 0);
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
}

TEST_F(PcboardSession, UsersSysWithoutAWholePcboardSysShowsItsNotice) {
  // 127 bytes is one short of the 128-byte record. The short file and the missing one must give
  // the same notice, and neither is logged, unlike a missing PCBOARD.SYS when that is the drop
  // file itself.
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "127 bytes");
    if (missing)
      RemoveFile("node1/pcboard.sys");
    else
      WriteFile("node1/pcboard.sys", PcboardFixture("pcboard.sys").substr(0, 127));
    Door session(machine, Setup());
    UsersSysCall(session, "users1499.sys");
    EXPECT_EQ(Run(session, [&] { session.ReadDropFile(DropFileKind::UsersSys); }), 1);
    EXPECT_EQ(RowOf(session, 1).substr(0, 25), "Error reading PCBOARD.SYS");
    EXPECT_FALSE(Exists("TESSEL.ERR"));
    EXPECT_EQ(Exists("node1/pcboard.sys"), !missing);  // nothing is created
  }
}

TEST_F(PcboardSession, FileErrorsGoToTheErrorTrap) {
  const struct {
    const char* what;
    size_t offset;  // of PCBOARD.SYS
    // The rows with a zero byte pass an explicit length: converting "\x03\x00" without it would
    // stop at the zero and patch one byte instead of two.
    std::string bytes;
    int dropLines;  // lines of PCBOARD.DAT left out at its end
    // A file that ends too early is logged as 62, a record number outside the USERS file as 63;
    // both carry the PCBOARD.SYS reader's label 50.
    const char* logged;
  } cases[] = {
      {"PCBOARD.DAT short of a line", 0, "-1", 1, "ERROR #  62  in Line 50 "},
      {"record 0", 23, std::string(2, '\0'), 0, "ERROR #  63  in Line 50 "},
      {"record past the end", 23, std::string("\x03\x00", 2), 0, "ERROR #  63  in Line 50 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFile("TESSEL.ERR");
    PatchPcboardSys(c.offset, c.bytes);
    std::vector<std::string> dat = drop_test::Lines(PcboardFixture("pcboard.dat"));
    // Leaving out a single line is enough for a refusal, so the reader needs the fixture to its
    // last line. With dropLines 0 the file is written whole.
    dat.resize(dat.size() - static_cast<size_t>(c.dropLines));
    WriteFile("node1/pcboard.dat", drop_test::Join(dat));
    Door session(machine, Setup());
    PcboardCall(session);
    EXPECT_EQ(Run(session, [&] { session.ReadDropFile(DropFileKind::PcboardSys); }), 1);
    EXPECT_NE(ErrorLog().find(c.logged), std::string::npos) << ErrorLog();
    EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users"));
  }
}

// A record cut short is refused under the reader's label, with its lengths under the banner, and
// nothing changes.
TEST_F(PcboardSession, ARecordCutShortIsRefusedAndLeftAsItWas) {
  const struct {
    const char* what;
    const char* file;  // in the node directory
    // The lengths sit close to the limits: 257 is one byte short of 258. The last row has 258
    // bytes, enough for a 1499 record, yet is refused against 285, so the expected length does not
    // follow from the file size.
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
    RemoveFile("TESSEL.ERR");
    // Restores the PCBOARD.SYS that the first row cut short. The USERS.SYS rows need it whole, or
    // they would end with the PCBOARD.SYS notice before their own record is judged.
    LayOut();
    Door session(machine, Setup());
    if (c.usersSys)
      UsersSysCall(session, "users1499.sys");
    else
      PcboardCall(session);
    // Has to follow UsersSysCall, which copies a whole users.sys into the node directory and would
    // overwrite the shortened one.
    WriteFile(c.file, c.bytes);
    EXPECT_EQ(Run(session,
                  [&] {
                    if (c.usersSys)
                      session.ReadDropFile(DropFileKind::UsersSys);
                    else
                      session.ReadDropFile(DropFileKind::PcboardSys);
                  }),
              1);
    EXPECT_NE(ErrorLog().find(c.logged), std::string::npos) << ErrorLog();
    // Compares only as many characters as the expected text has, since the rest of the
    // 80-character row is padding.
    EXPECT_EQ(RowOf(session, 22).substr(0, std::string(c.detail).size()), c.detail);
    EXPECT_EQ(ReadFile(c.file), c.bytes);
    EXPECT_EQ(ReadFile("USERS"), PcboardFixture("users"));
  }
}

}  // namespace
