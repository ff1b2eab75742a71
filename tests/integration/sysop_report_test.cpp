// What a sysop with no local console learns when the door cannot serve the caller: one report for
// each failure, naming the step, the file and what to do about it, with the node once the drop
// file has said it; the error log keeps its own line as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/process_end.h"
#include "support/drop_fixtures.h"
#include "support/game_visit.h"

namespace fs = std::filesystem;

namespace {

// The exit code Visit gives a visit that is still going on when its time is up.
constexpr int kStillPlaying = -1;

// One visit's door directory, machine and session.
struct Scene {
  Scene() = default;
  ~Scene() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  void RemoveFile(const std::string& name) const { fs::remove(dir + "/" + name); }
  std::string ErrorLog() const {
    std::ifstream in(dir + "/TESSEL.ERR", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A DOOR.SYS call on node 2 (the fixture's) from the door directory's node2 folder, with the
  // game's files.
  void DoorSysCall() {
    WriteFile("SYSOP.CFG", "BULLETINS\r\nBULLETINS\r\n\r\n\r\n\r\n");
    WriteFile("KELVAR.DAT", QuestionFileBytes(3));
    for (const char* screen : {"QT01", "0009", "0002", "HELP", "0006", "0005"})
      WriteFile(std::string(screen) + ".DAT", std::string("[") + screen + " screen]\x1a");
    fs::create_directories(dir + "/node2");
    WriteFile("node2/DOOR.SYS", drop_test::Fixture("dropfiles/door.sys"));
    WriteFile("DOOR.CFG", "NODE2\\DOOR.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
    door.SetCommandTail("DOOR.CFG /FD");
  }
  // A PCBOARD.SYS call on node 1 from the door directory's node1 folder, PCBOARD.DAT beside it
  // naming the users file USERS in the door directory.
  void PcboardCall() {
    DoorSysCall();
    RemoveFile("node2/DOOR.SYS");
    fs::create_directories(dir + "/node1");
    for (const char* file : {"pcboard.sys", "pcboard.dat"})
      WriteFile(std::string("node1/") + file, drop_test::Fixture(std::string("pcboard/") + file));
    WriteFile("USERS", drop_test::Fixture("pcboard/users"));
    WriteFile("DOOR.CFG", "NODE1\\PCBOARD.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
  }
  // Runs the game as main does, the caller answering the probe and then typing what it is given,
  // until it ends or waits past ten minutes.
  void Visit(const std::string& typed = "") {
    machine.CallerSends("\x1b[1;1R", 0.5);
    machine.CallerTypes(typed, 8, 0.5);
    machine.limitSeconds = 600;
    exitCode = door.RunGuarded([&] {
      try {
        trivia.Run();
      } catch (const VirtualTimeLimit&) {
        throw ProcessEnd{kStillPlaying};
      }
    });
  }
  // The one report, or how many there were.
  std::string Report() const {
    if (machine.sysopReports.size() == 1) return machine.sysopReports[0];
    return std::to_string(machine.sysopReports.size()) + " reports";
  }

  std::string dir = MakeTemporaryDirectory();
  TestMachine machine;
  Door door{machine, DoorSetup{.directory = dir, .commandTail = ""}};
  Trivia trivia{door};
  std::string keys;  // what the caller types once the title is up
  int exitCode = -1;
};

struct Failure {
  const char* what;
  std::function<void(Scene&)> arrange;
  int exitCode;
  std::vector<std::string> says;  // parts of the report, in order
  const char* logged;             // part of the error log's line; "" when nothing is logged
};

// The report with the scene's door directory written as HERE, so that the table can name it.
std::string HereAs(std::string report, const std::string& dir) {
  for (size_t at = report.find(dir); at != std::string::npos; at = report.find(dir, at))
    report.replace(at, dir.size(), "HERE");
  return report;
}

void ExpectReport(const Failure& failure, const std::string& report) {
  size_t at = 0;
  for (const std::string& part : failure.says) {
    size_t found = report.find(part, at);
    EXPECT_NE(found, std::string::npos) << "\"" << part << "\" in\n" << report;
    if (found != std::string::npos) at = found + part.size();
  }
}

}  // namespace

// Every way start-up can stop, and the game's own files: each gives one report that says what to
// do, and the error log has its line exactly when the error trap ended the door.
TEST(SysopReport, EachFailureGivesOneReportWithItsFileAndWhatToDo) {
  const Failure failures[] = {
      {"no configuration file named",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("");
       },
       1,
       {"starting the door in HERE", ": no configuration file is named on the command line",
        " — have the BBS start kelvar CONFIGFILE [/FD] there"},
       ""},
      {"configuration file missing",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("DOOR.CFG");
       },
       1,
       {"reading the configuration file DOOR.CFG: opening for reading HERE/DOOR.CFG: No such "
        "file or directory",
        " — name it on the door's command line as it is in the door directory HERE",
        "(error 53 \"File not found\" in Line 10, logged to TESSEL.ERR)"},
       "ERROR #  53  in Line 10 "},
      {"configuration file of two lines",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("DOOR.CFG", "NODE2\\DOOR.SYS\r\nThe Test BBS\r\n");
       },
       1,
       {"reading the configuration file DOOR.CFG",
        " — it needs four lines: the drop file's path, the BBS's name, the sysop's first and "
        "last name",
        "(error 62 \"Input Past End\" in Line 10"},
       "ERROR #  62  in Line 10 "},
      {"drop file missing",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("node2/DOOR.SYS");
       },
       1,
       {"reading the drop file: DOOR.CFG line 1 names NODE2\\DOOR.SYS (looked for as "
        "HERE/node2/DOOR.SYS), which does not exist",
        " — check the BBS's drop-file path", "(error 53 \"File not found\" in Line 30"},
       "ERROR #  53  in Line 30 "},
      {"drop file of no known kind",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("DOOR.CFG", "NODE2\\CALLER.TXT\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
       },
       1,
       {"reading the configuration file DOOR.CFG: line 1 names NODE2\\CALLER.TXT, which is no "
        "drop file the door reads",
        " — name the BBS's PCBOARD.SYS, USERS.SYS, DOOR.SYS", "TRIBBS.SYS or DOOR32.SYS there"},
       ""},
      {"a path quoted as line 1 has it, and the configuration file as the command line names it",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("node2/DOOR.SYS");
         t.WriteFile("DOOR.CFG", t.dir + "/node9/Door.Sys\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
         t.door.SetCommandTail("door.cfg /FD");
       },
       1,
       {"reading the drop file: door.cfg line 1 names HERE/node9/Door.Sys (looked for as "
        "HERE/NODE9/DOOR.SYS), which does not exist",
        " — check the BBS's drop-file path"},
       "ERROR #  53  in Line 30 "},
      {"a path given with --dropfile",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG /FD --dropfile node2/gone/door.sys");
       },
       1,
       {"reading the drop file: --dropfile names node2/gone/door.sys (looked for as "
        "HERE/node2/gone/door.sys), which does not exist"},
       "ERROR #  53  in Line 30 "},
      {"--dropfile of no known kind",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG /FD --dropfile node2/caller.txt");
       },
       1,
       {"reading the command line: --dropfile names node2/caller.txt, which is no drop file the "
        "door reads — give it the path of the BBS's PCBOARD.SYS, ",
        "TRIBBS.SYS or DOOR32.SYS"},
       ""},
      {"%NODE% left in line 1 without --node",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("DOOR.CFG", "node%node%\\DOOR.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
       },
       1,
       {"DOOR.CFG line 1 names node%node%\\DOOR.SYS (looked for as HERE/NODE%NODE%/DOOR.SYS), "
        "which does not exist",
        " — start the door with --node N, which puts the node number in place of %NODE%"},
       "ERROR #  53  in Line 30 "},
      {"%NODE% left in --dropfile",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG /FD --node 2 --dropfile node%NODE%/DOOR.SYS");
       },
       1,
       {"--dropfile names node%NODE%/DOOR.SYS",
        " — --dropfile is taken as given: have the BBS put the node number in place of %NODE%"},
       "ERROR #  53  in Line 30 "},
      {"a folder where the drop file should be",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("node2/DOOR.SYS");
         fs::create_directory(t.dir + "/node2/DOOR.SYS");
       },
       1,
       {"DOOR.CFG line 1 names NODE2\\DOOR.SYS (looked for as HERE/node2/DOOR.SYS), which is a "
        "folder, not a file",
        " — a folder stands where the BBS should write the drop file: remove it, or correct the "
        "path"},
       "ERROR #  53  in Line 30 "},
      {"a FIFO where the drop file should be",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("node2/DOOR.SYS");
         ASSERT_EQ(mkfifo((t.dir + "/node2/DOOR.SYS").c_str(), 0600), 0);
       },
       1,
       {"(looked for as HERE/node2/DOOR.SYS), which is a FIFO (named pipe), not a plain file",
        " — the door reads the drop file as a plain file: have the BBS write one there"},
       "ERROR #  53  in Line 30 "},
      {"the DOOR.SYS beside USERINFO.DAT is a folder",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("node2/DOOR.SYS");
         fs::create_directory(t.dir + "/node2/DOOR.SYS");
         t.WriteFile("node2/USERINFO.DAT", drop_test::Fixture("dropfiles/userinfo.dat"));
         t.WriteFile("DOOR.CFG", "node2\\userinfo.dat\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
       },
       1,
       {"reading the drop file: HERE/node2/DOOR.SYS, which goes with the node2\\userinfo.dat that "
        "DOOR.CFG line 1 names, is a folder, not a file"},
       "ERROR #  53  in Line 30 "},
      {"PCBOARD.SYS without its PCBOARD.DAT",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("node2/PCBOARD.SYS", drop_test::Fixture("pcboard/pcboard.sys"));
         t.WriteFile("DOOR.CFG", "node2\\pcboard.sys\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
       },
       1,
       {"reading the drop file: PCBOARD.DAT, which names the users file, is not beside the "
        "node2\\pcboard.sys that DOOR.CFG line 1 names (looked for as HERE/node2/PCBOARD.DAT)",
        " — put the BBS's PCBOARD.DAT there, or give its path in the environment variable PCBDAT",
        "(error 53 \"File not found\" in Line 50"},
       "ERROR #  53  in Line 50 "},
      {"PCBDAT naming no file",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("node2/PCBOARD.SYS", drop_test::Fixture("pcboard/pcboard.sys"));
         t.WriteFile("DOOR.CFG", "node2\\pcboard.sys\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
         t.machine.env["PCBDAT"] = "C:\\PCB\\PCBOARD.DAT";
       },
       1,
       {"reading the drop file: PCBDAT names C:\\PCB\\PCBOARD.DAT (looked for as "
        "/PCB/PCBOARD.DAT), "
        "which does not exist — set PCBDAT to the path of the BBS's PCBOARD.DAT"},
       "ERROR #  53  in Line 50 "},
      {"PCBOARD.DAT naming a users file that is not there",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("node2/PCBOARD.SYS", drop_test::Fixture("pcboard/pcboard.sys"));
         t.WriteFile("node2/PCBOARD.DAT", drop_test::Fixture("pcboard/pcboard.dat"));
         t.WriteFile("DOOR.CFG", "node2\\pcboard.sys\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
       },
       1,
       {"reading the drop file: HERE/node2/PCBOARD.DAT names the users file ",
        ", which does not exist — correct the users file's path in PCBOARD.DAT"},
       "ERROR #  53  in Line 50 "},
      {"drop file cut short",
       [](Scene& t) {
         t.DoorSysCall();
         std::vector<std::string> lines = drop_test::FixtureLines("dropfiles/door.sys");
         lines.resize(12);
         t.WriteFile("node2/DOOR.SYS", drop_test::Join(lines));
       },
       1,
       {"reading the drop file: ", "DOOR.SYS has 12 lines",
        " — check that the BBS writes this drop file whole", "(error 62 "},
       "ERROR #  62  in Line 30 "},
      {"a drop file cut short, named as line 1 has it",
       [](Scene& t) {
         t.DoorSysCall();
         std::vector<std::string> lines = drop_test::FixtureLines("dropfiles/door.sys");
         lines.resize(12);
         t.WriteFile("node2/DOOR.SYS", drop_test::Join(lines));
         t.WriteFile("DOOR.CFG", "node2\\door.sys\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
       },
       1,
       {"reading the drop file: node2\\door.sys has 12 lines; the caller's minutes left are on "
        "line 19"},
       "ERROR #  62  in Line 30 "},
      {"USERS.SYS without its PCBOARD.SYS",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("node2/USERS.SYS", std::string(300, ' '));
         t.WriteFile("DOOR.CFG", "NODE2\\USERS.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
       },
       1,
       {"reading the drop file: the NODE2\\USERS.SYS that DOOR.CFG line 1 names is read with "
        "HERE/node2/PCBOARD.SYS, which is missing or shorter than its 128 bytes",
        " — check that the BBS writes PCBOARD.SYS beside USERS.SYS"},
       ""},
      {"DOOR32.SYS missing",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("DOOR.CFG", "NODE%NODE%\\DOOR32.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
         t.door.SetCommandTail("DOOR.CFG --node 2");
       },
       1,
       {"node 2: reading the drop file: DOOR.CFG line 1 names NODE%NODE%\\DOOR32.SYS (looked for "
        "as HERE/node2/DOOR32.SYS)",
        " — check the BBS's drop-file path", "(error 53 \"File not found\" in Line 78"},
       "ERROR #  53  in Line 78 "},
      {"DOOR32.SYS naming a handle that is not open",
       [](Scene& t) {
         t.DoorSysCall();
         t.WriteFile("node2/DOOR32.SYS",
                     drop_test::Join({"2", "8", "38400", "Some BBS 1.0", "12", "Jane Caller",
                                      "Jane", "60", "45", "1", "2"}));
         t.WriteFile("DOOR.CFG", "NODE2\\DOOR32.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
         t.door.SetCommandTail("DOOR.CFG");
         t.machine.handles = {{0, HandleKind::kOther}};
       },
       1,
       {"node 2: opening the caller line: ", "DOOR32.SYS names handle 8",
        " — have the BBS hand the caller over on the handle DOOR32.SYS names, or on standard "
        "input and output (add /FD)",
        "(error 68 \"Device unavailable\" in Line 90"},
       "ERROR #  68  in Line 90 "},
      {"no BBS listening on the --connect port",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG --connect 2323");
         t.machine.lineAvailable = false;
       },
       1,
       {"node 2: opening the caller line: connecting to 127.0.0.1 port 2323",
        " — check that the BBS listens on the port --connect names while the door runs",
        "(error 68 "},
       "ERROR #  68  in Line 90 "},
      {"an option without its value",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG /FD --node seven");
       },
       1,
       {"reading the configuration file DOOR.CFG: --node seven: the node is a number from 1 to "
        "32767",
        " — see kelvar --help", "(error 5 "},
       "ERROR #  5  in Line 10 "},
      {"a serial line that is not there",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG");
         t.machine.lineAvailable = false;
       },
       1,
       {"node 2: opening the caller line: opening the serial line of COM1",
        " — check the drop file's COM port", "(error 68 \"Device unavailable\" in Line 90"},
       "ERROR #  68  in Line 90 "},
      {"a serial line the door's user may not open",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG");
         t.machine.lineAvailable = false;
         t.machine.lineOpenFailure = {
             .device = "/dev/ttyS0", .group = "dialout", .systemError = EACCES};
       },
       1,
       {"node 2: opening the caller line: opening the serial line of COM1 (/dev/ttyS0, group "
        "dialout): Permission denied",
        " — add the door's user to the group that owns the device",
        "(error 68 \"Device unavailable\" in Line 90"},
       "ERROR #  68  in Line 90 "},
      {"a serial device that is no terminal",
       [](Scene& t) {
         t.DoorSysCall();
         t.door.SetCommandTail("DOOR.CFG");
         t.machine.lineAvailable = false;
         t.machine.lineOpenFailure = {
             .device = "/dev/null", .group = "root", .systemError = ENOTTY};
       },
       1,
       {"opening the serial line of COM1 (/dev/null), which is no terminal — check the drop "
        "file's COM port"},
       "ERROR #  68  in Line 90 "},
      {"an error log that cannot be written",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("DOOR.CFG");
         fs::create_directory(t.dir + "/TESSEL.ERR");
       },
       1,
       {"reading the configuration file DOOR.CFG",
        "(error 53 \"File not found\" in Line 10; "
        "TESSEL.ERR could not be written: ",
        "HERE/TESSEL.ERR", ")"},
       ""},
      {"standard I/O with no caller on it",
       [](Scene& t) {
         t.DoorSysCall();
         t.machine.lineAvailable = false;
       },
       0,
       {"node 2: opening the caller line on standard input and output (/FD)",
        " — /FD is for a BBS that connects the caller to the door's standard input and output"},
       ""},
      {"SYSOP.CFG missing",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("SYSOP.CFG");
       },
       1,  // before anything is read or written, so no node is known yet and nothing is logged
       {"starting the door in HERE: there is no SYSOP.CFG, so this is no door directory and the "
        "door writes nothing in it",
        " — have the BBS start the door in its door directory"},
       ""},
      {"no question file",
       [](Scene& t) {
         t.DoorSysCall();
         t.RemoveFile("KELVAR.DAT");
         t.keys = "\r1\r";
       },
       0,  // the visit goes on, until the caller's five idle minutes end it
       {"node 2: reading the question file in HERE: no question file KELVAR.DAT, so the caller "
        "is told that no questions are available",
        " — build it with kelvar-questions import"},
       "Kelvar: no question file KELVAR.DAT ON "},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    Scene scene;
    failure.arrange(scene);
    scene.Visit(scene.keys);
    EXPECT_EQ(scene.exitCode, failure.exitCode);
    EXPECT_EQ(scene.machine.sysopReports.size(), 1u) << scene.Report();
    ExpectReport(failure, HereAs(scene.Report(), scene.dir));
    if (*failure.logged == '\0') {
      EXPECT_EQ(scene.ErrorLog(), "");
    } else {
      EXPECT_NE(scene.ErrorLog().find(failure.logged), std::string::npos) << scene.ErrorLog();
    }
  }
}

// The game numbers some of its steps as the door numbers its own: a PCBOARD.SYS that cannot be
// written back once the game is over is logged under the door's label 55 and reported as the drop
// file's write-back, not as the game's step of that number (the league's queue).
TEST(SysopReport, AWriteBackAfterTheGameIsReportedAsTheDoorsStep) {
  Scene scene;
  scene.PcboardCall();
  // The PCBOARD.SYS goes while the game's end is on the screen.
  scene.machine.onRender = [&scene](const TextScreen&) {
    if (scene.door.visitPhase == VisitPhase::kGameEnd) scene.RemoveFile("node1/pcboard.sys");
  };
  scene.Visit("\rE\rn");
  EXPECT_EQ(scene.exitCode, kFatalExitCode);
  ASSERT_EQ(scene.machine.sysopReports.size(), 1u) << scene.Report();
  ExpectReport({"",
                {},
                kFatalExitCode,
                {"writing the drop file back to the BBS: writing back NODE1\\PCBOARD.SYS, which no "
                 "longer exists",
                 "(error 53 \"File not found\" in Line 55, logged to TESSEL.ERR)"},
                ""},
               scene.Report());
  EXPECT_EQ(scene.Report().find("league"), std::string::npos) << scene.Report();
  EXPECT_NE(scene.ErrorLog().find("ERROR #  53  in Line 55 "), std::string::npos)
      << scene.ErrorLog();
}

// A path in a configuration file or drop file is the BBS's text: control characters in it are
// shown as "?" and never reach the sysop's terminal or the system log as they are.
TEST(SysopReport, ControlCharactersFromFilesAreNeverPassedOn) {
  Scene scene;
  scene.DoorSysCall();
  scene.WriteFile("DOOR.CFG", "NODE2\x1b[2J\a\\DOOR.TXT\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
  scene.Visit();
  ASSERT_EQ(scene.machine.sysopReports.size(), 1u);
  EXPECT_NE(scene.Report().find("line 1 names NODE2?[2J?\\DOOR.TXT,"), std::string::npos)
      << scene.Report();
}

// The drop file is replaced whole through a new file beside it: a writable drop file in a folder
// the door's user may not write is not written back, and the report names that folder. Root
// writes anywhere, so under root the visit runs as nobody in a child process.
TEST(SysopReport, AWriteBackKeptOutByTheFolderNamesTheFolder) {
  Scene scene;
  scene.DoorSysCall();
  std::string folder = scene.dir + "/node2";
  std::string dropFile = folder + "/DOOR.SYS";
  std::string before = drop_test::Fixture("dropfiles/door.sys");
  if (geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(scene.dir))
      ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(scene.dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
    int exitCode = scene.door.RunGuarded([&] {
      scene.door.DoorStartup();
      scene.door.ExitDoor(Goodbye::kSkip);
    });
    std::string said = scene.Report();
    if (write(report[1], said.data(), said.size()) < 0) _exit(2);
    _exit(exitCode);
  }
  close(report[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<size_t>(got));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kFatalExitCode);
  Failure failure{"",
                  {},
                  kFatalExitCode,
                  {"node 2: writing the drop file back to the BBS: ",
                   " — let the door's user write the folder HERE/node2, where the drop file is "
                   "replaced by a new one; the BBS now has the caller's record as it was before "
                   "the door",
                   "(error 70 \"Permission denied\" in Line 130, logged to TESSEL.ERR)"},
                  ""};
  ExpectReport(failure, HereAs(said, scene.dir));
  std::ifstream in(dropFile, std::ios::binary);
  std::ostringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), before);
}
