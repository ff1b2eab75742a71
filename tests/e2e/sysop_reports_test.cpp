// The real binary as a sysop meets it: the usage and version, and every way start-up can stop,
// each with its exit code, what stands on standard error, the line the system log gets (through
// a log socket of the test's own, KELVAR_SYSLOG_SOCKET) and the error log's line in its form.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/pty_door.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// A datagram socket standing in for /dev/log; Records() takes what has come in.
class TestSyslog {
 public:
  explicit TestSyslog(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path);
  }
  ~TestSyslog() {
    close(fd_);
    unlink(path_.c_str());
  }
  TestSyslog(const TestSyslog&) = delete;
  TestSyslog& operator=(const TestSyslog&) = delete;
  std::string Env() const { return "KELVAR_SYSLOG_SOCKET=" + path_; }
  std::vector<std::string> Records() const {
    std::vector<std::string> records;
    char buffer[8192];
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
      records.emplace_back(buffer, static_cast<size_t>(n));
    return records;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A scratch folder beside the door directory for what the test keeps out of it.
struct Scratch {
  Scratch() : dir(MakeTemporaryDirectory("kelvar-reports")) {}
  ~Scratch() { fs::remove_all(dir); }
  std::string dir;
};

const char kDoorCfg[] = "DOOR.SYS\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n";

struct StartupFailure {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const std::string& dir)> arrange;
  std::vector<std::string> env;
  const char* standardInput;  // nullptr: the caller's pty
  int exitCode;
  const char* says;  // part of the report; DIR stands for the door directory
  int logged;        // the error number TESSEL.ERR gets, 0 for no line
  int line;          // and its "in Line"
};

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

class StartupFailures : public ::testing::TestWithParam<StartupFailure> {};

}  // namespace

// The door runs as a BBS runs it, on a pty with a drop file, its standard error going to a file
// (as a BBS that keeps its doors' output does).
TEST_P(StartupFailures, ReportOnStandardErrorAndInTheSystemLog) {
  const StartupFailure& c = GetParam();
  Scratch scratch;
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", kDoorCfg);
  WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys());
  c.arrange(dir);
  TestSyslog syslog(scratch.dir + "/log.sock");
  std::string standardError = scratch.dir + "/stderr.txt";
  std::string redirect = std::string("exec \"$0\" \"$@\" 2>\"$KELVAR_TEST_STDERR\"") +
                         (c.standardInput ? std::string(" <") + c.standardInput : "");
  std::vector<std::string> args = {"-c", redirect, KelvarBinary()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<std::string> env = {syslog.Env(), "KELVAR_TEST_STDERR=" + standardError};
  env.insert(env.end(), c.env.begin(), c.env.end());

  PtyDoor door;
  door.Start("/bin/sh", args, dir, env);
  ASSERT_EQ(door.WaitExit(20000), c.exitCode) << door.ScreenText();

  std::string says = c.says;
  Replace(says, "DIR", dir);
  std::vector<std::string> records = syslog.Records();
  ASSERT_EQ(records.size(), 1u);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(records[0], parts,
                               std::regex(R"(<11>[A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d )"
                                          R"(kelvar\[(\d+)\]: (.*))")))
      << records[0];
  EXPECT_EQ(std::stoi(parts[1]), door.pid);
  std::string report = parts[2];
  EXPECT_NE(report.find(says), std::string::npos) << report;
  EXPECT_EQ(ReadTextFile(standardError), "kelvar: " + report + "\n");
  EXPECT_EQ(door.raw.find("kelvar: "), std::string::npos) << "the caller is told nothing";

  std::string errorLog =
      fs::is_regular_file(dir + "/TESSEL.ERR") ? ReadTextFile(dir + "/TESSEL.ERR") : "";
  if (c.logged == 0) {
    EXPECT_EQ(errorLog, "");
  } else {
    EXPECT_TRUE(std::regex_match(
        errorLog,
        std::regex("Tessel: ERROR #  " + std::to_string(c.logged) + "  in Line " +
                   std::to_string(c.line) + R"(  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d\r\n)")))
        << errorLog;
    EXPECT_NE(report.find("(error " + std::to_string(c.logged) + " "), std::string::npos);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Door, StartupFailures,
    ::testing::Values(
        StartupFailure{"no_configuration",
                       {""},
                       [](const std::string&) {},
                       {},
                       nullptr,
                       1,
                       "starting the door in DIR: no configuration file is named",
                       0,
                       0},
        StartupFailure{"configuration_missing",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) { fs::remove(dir + "/DOOR.CFG"); },
                       {},
                       nullptr,
                       1,
                       "reading the configuration file DOOR.CFG: opening for reading "
                       "DIR/DOOR.CFG: No such file or directory — name it",
                       53,
                       10},
        StartupFailure{"configuration_short",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) {
                         WriteTextFile(dir + "/DOOR.CFG", "DOOR.SYS\r\nKelvar Test BBS\r\n");
                       },
                       {},
                       nullptr,
                       1,
                       "— it needs four lines",
                       62,
                       10},
        StartupFailure{"drop_file_missing",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) { fs::remove(dir + "/DOOR.SYS"); },
                       {},
                       nullptr,
                       1,
                       "reading the drop file: DOOR.CFG line 1 names DOOR.SYS (looked for as "
                       "DIR/DOOR.SYS), which does not exist — check the BBS's drop-file path",
                       53,
                       30},
        StartupFailure{"drop_file_quoted_as_written",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) {
                         WriteTextFile(dir + "/DOOR.CFG",
                                       dir + "/Node9/door.sys\r\nBBS\r\nSam\r\nSysop\r\n");
                       },
                       {},
                       nullptr,
                       1,
                       "reading the drop file: DOOR.CFG line 1 names DIR/Node9/door.sys (looked "
                       "for as DIR/NODE9/DOOR.SYS), which does not exist",
                       53,
                       30},
        StartupFailure{"drop_file_is_a_fifo",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) {
                         fs::remove(dir + "/DOOR.SYS");
                         mkfifo((dir + "/DOOR.SYS").c_str(), 0600);
                       },
                       {},
                       nullptr,
                       1,
                       "DOOR.CFG line 1 names DOOR.SYS (looked for as DIR/DOOR.SYS), which is a "
                       "FIFO (named pipe), not a plain file — the door reads the drop file as a "
                       "plain file: have the BBS write one there",
                       53,
                       30},
        StartupFailure{"drop_file_of_no_kind",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) {
                         WriteTextFile(dir + "/DOOR.CFG", "CALLER.TXT\r\nBBS\r\nSam\r\nSysop\r\n");
                       },
                       {},
                       nullptr,
                       1,
                       "line 1 names CALLER.TXT, which is no drop file the door reads — name "
                       "the BBS's PCBOARD.SYS, USERS.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, "
                       "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS there",
                       0,
                       0},
        StartupFailure{"drop_file_cut_short",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) {
                         std::string sys = SampleDoorSys();
                         size_t twelve = 0;
                         for (int i = 0; i < 12; ++i) twelve = sys.find("\r\n", twelve) + 2;
                         WriteTextFile(dir + "/DOOR.SYS", sys.substr(0, twelve));
                       },
                       {},
                       nullptr,
                       1,
                       "DOOR.SYS has 12 lines",
                       62,
                       30},
        StartupFailure{"serial_line_missing",
                       {"DOOR.CFG"},
                       [](const std::string&) {},
                       {"KELVAR_COM1=/dev/kelvar-no-such-line"},
                       nullptr,
                       1,
                       "node 1: opening the caller line: ",
                       68,
                       90},
        StartupFailure{"no_caller_on_standard_io",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string&) {},
                       {},
                       "/dev/null",
                       0,
                       "node 1: opening the caller line on standard input and output (/FD)",
                       0,
                       0},
        StartupFailure{"game_settings_missing",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) { fs::remove(dir + "/SYSOP.CFG"); },
                       {},
                       nullptr,
                       1,
                       "starting the door in DIR: there is no SYSOP.CFG, so this is no door "
                       "directory and the door writes nothing in it — have the BBS start the "
                       "door in its door directory",
                       0,
                       0},
        StartupFailure{"error_log_not_writable",
                       {"DOOR.CFG", "/FD"},
                       [](const std::string& dir) {
                         fs::remove(dir + "/DOOR.CFG");
                         fs::create_directory(dir + "/TESSEL.ERR");
                       },
                       {},
                       nullptr,
                       1,
                       "(error 53 \"File not found\" in Line 10; TESSEL.ERR could not be "
                       "written: ",
                       0,
                       0}),
    [](const ::testing::TestParamInfo<StartupFailure>& instance) { return instance.param.name; });

// A BBS that leaves standard error on the caller's pty: the caller sees nothing of the report,
// the system log has it.
TEST(SysopReports, NoneReachesTheCallerWhenStandardErrorIsTheCallersLine) {
  Scratch scratch;
  std::string dir = MakeDemoDoorDir();
  TestSyslog syslog(scratch.dir + "/log.sock");
  PtyDoor door;
  door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir, {syslog.Env()});
  EXPECT_EQ(door.WaitExit(20000), 1);
  std::vector<std::string> records = syslog.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find("reading the configuration file DOOR.CFG"), std::string::npos);
  EXPECT_EQ(door.raw.find("configuration"), std::string::npos) << door.raw;
  fs::remove_all(dir);
}

// The program's own commands never touch a door directory and never report to the log.
TEST(SysopReports, UsageAndVersionWithTheirExitCodes) {
  const struct {
    const char* args;
    int exitCode;
    const char* out;  // the start of standard output
    const char* err;  // the start of standard error
  } cases[] = {
      {"--help", 0, "usage: kelvar CONFIGFILE [options] [switches]", ""},
      {"-h", 0, "usage: kelvar CONFIGFILE [options] [switches]", ""},
      {"DOOR.CFG /FD --help", 0, "usage: kelvar CONFIGFILE [options] [switches]", ""},
      {"--version", 0, "kelvar 1.0.0", ""},
      {"", 2, "", "usage: kelvar CONFIGFILE [options] [switches]"},
      {"--bogus", 2, "", "kelvar: unknown option --bogus\nusage: kelvar CONFIGFILE"},
      {"-x DOOR.CFG", 2, "", "kelvar: unknown option -x\nusage: "},
      {"DOOR.CFG /FD --bogus", 2, "", "kelvar: unknown option --bogus\n"},
      {"--init", 2, "", "kelvar: --init takes one directory\n"},
  };
  Scratch scratch;
  std::string dir = scratch.dir + "/door";
  fs::create_directory(dir);
  TestSyslog syslog(scratch.dir + "/log.sock");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string command = "cd " + dir + " && " + syslog.Env() + " " + KelvarBinary() + " " +
                          c.args + " >" + scratch.dir + "/out 2>" + scratch.dir + "/err";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    std::string out = ReadTextFile(scratch.dir + "/out");
    std::string err = ReadTextFile(scratch.dir + "/err");
    EXPECT_EQ(out.substr(0, std::string(c.out).size()), c.out) << out;
    EXPECT_EQ(err.substr(0, std::string(c.err).size()), c.err) << err;
    if (*c.out == '\0') {
      EXPECT_EQ(out, "");
    }
    if (*c.err == '\0') {
      EXPECT_EQ(err, "");
    }
    EXPECT_TRUE(fs::is_empty(dir));
  }
  EXPECT_EQ(syslog.Records().size(), 0u);
  // The tool answers the same way.
  std::string tool = std::string(KELVAR_BINARY_DIR) + "/kelvar-questions";
  EXPECT_EQ(std::system((tool + " --help >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system((tool + " --version >/dev/null").c_str()), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((tool + " 2>/dev/null").c_str())), 2);
}
