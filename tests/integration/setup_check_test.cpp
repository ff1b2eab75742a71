// kelvar --check on the test machine: a good set-up as each BBS lays it out, and each mistake a
// sysop makes, with the line the check gives for it; and the check writes nothing anywhere.
#include "app/setup_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/question_record.h"
#include "game/question_source.h"
#include "support/door_test.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A DOOR32.SYS as a BBS writes it: comm type, handle, and the caller on node 1.
std::string Door32(int commType, int handle) {
  return CrLf({std::to_string(commType), std::to_string(handle), "38400", "Test BBS 1.0", "1",
               "Jane Caller", "Jane", "100", "60", "1", "1"});
}

// Everything under a folder: each path with its kind, size, time and bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> seen;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat info {};
    lstat(it->path().c_str(), &info);
    std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                       std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec);
    if (S_ISREG(info.st_mode)) what += " " + Read(it->path());
    seen[it->path().string()] = what;
  }
  return seen;
}

struct Case {
  std::string name = {};
  // The door's arguments; {door} and {bbs} stand for the door directory and the BBS's folder.
  std::vector<std::string> arguments = {};
  std::map<std::string, std::string> bbsFiles = {};  // under {bbs}
  std::map<int, HandleKind> handles = {};
  // The line expected to be a problem (a part of its text), "" when all is well.
  std::string problem = {};
  bool fromElsewhere = false;  // run in another working directory than the door directory
  bool asOtherUser = false;    // run as a user who may not write the door directory
  std::string doorCfgLine1 = "{bbs}/node%NODE%/door32.sys";
  std::string sysopCfgLine1 = "bulletins";
  bool liveDoorOnNode1 = false;
};

class SetupCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root);
    fs::permissions(root, fs::perms(0755));
    fs::create_directories(door + "/bulletins");
    fs::create_directories(bbs);
    fs::create_directories(elsewhere);
    fs::create_directories(run);
    for (const char* name :
         {"QT01.DAT", "0009.DAT", "0002.DAT", "HELP.DAT", "0006.DAT", "0005.DAT"})
      fs::copy_file(std::string(KELVAR_SOURCE_DIR) + "/data/" + name, door + "/" + name);
    QuestionRecord one{
        "1", "Which planet is known as the Red Planet?", "Venus", "Mars", "Jupiter", "Saturn", "B"};
    Write(door + "/KELVAR.DAT", EncodeQuestionFile({one}));
  }
  void TearDown() override {
    if (listener >= 0) close(listener);
    fs::remove_all(root);
  }

  std::string Placed(std::string text) const {
    for (auto [token, value] : {std::pair{"{door}", door}, std::pair{"{bbs}", bbs}}) {
      for (size_t at = text.find(token); at != std::string::npos; at = text.find(token))
        text.replace(at, std::string(token).size(), value);
    }
    return text;
  }

  // A door running on node 1: its monitor socket in the run directory, its process alive.
  void StartLiveDoor() {
    fs::create_directories(run + "/kelvar");
    fs::permissions(run + "/kelvar", fs::perms::owner_all);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = run + "/kelvar/node1-" + std::to_string(getppid()) + ".sock";
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    listener = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
  }

  // The files of the case's set-up.
  void Prepare(const Case& c) {
    Write(door + "/DOOR.CFG", CrLf({Placed(c.doorCfgLine1), "Test BBS", "Sam", "Sysop"}));
    Write(door + "/SYSOP.CFG", CrLf({Placed(c.sysopCfgLine1), "bulletins", "", "", ""}));
    for (const auto& [name, bytes] : c.bbsFiles) Write(bbs + "/" + name, bytes);
  }

  std::vector<SetupCheckLine> Check(const Case& c) {
    std::vector<std::string> arguments;
    for (const std::string& word : c.arguments) arguments.push_back(Placed(word));
    TestMachine machine;
    machine.env["XDG_RUNTIME_DIR"] = run;
    machine.env["USER"] = "bbs";
    machine.handles = c.handles;
    std::string working = c.fromElsewhere ? elsewhere : door;
    if (!c.asOtherUser) return CheckSetup(machine, working, arguments);
    return CheckAsOtherUser(machine, working, arguments);
  }

  // Runs the check in a child process as a user who is not the door directory's owner: as root
  // that is "nobody", else this user with the door directory made read-only.
  static std::vector<SetupCheckLine> CheckAsOtherUser(TestMachine& machine,
                                                      const std::string& working,
                                                      const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
      std::string out;
      for (const SetupCheckLine& line : CheckSetup(machine, working, arguments))
        out += (line.ok ? "1" : "0") + line.text + "\n";
      if (write(fds[1], out.data(), out.size()) < 0) _exit(3);
      _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    std::vector<SetupCheckLine> lines;
    std::istringstream in(got);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back({line[0] == '1', line.substr(1)});
    return lines;
  }

  std::string root = MakeTemporaryDirectory();
  std::string door = root + "/doors/kelvar";
  std::string bbs = root + "/bbs";
  std::string elsewhere = root + "/bbs-root";
  std::string run = root + "/run";
  int listener = -1;
};

const std::map<int, HandleKind> kTerminalOnStdin = {{0, HandleKind::kTerminal}};
const std::map<int, HandleKind> kSocketOn5 = {{5, HandleKind::kSocket}};

TEST_F(SetupCheck, EachSetUpAndEachMistakeGetItsLineAndNothingIsWritten) {
  const std::string door32 = "node1/door32.sys";
  const std::vector<Case> cases = {
      // A good set-up as each BBS lays it out.
      {.name = "synchronet, Intercept I/O",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--node", "1", "/FD"},
       .bbsFiles = {{door32, Door32(0, 0)}},
       .handles = kTerminalOnStdin,
       .fromElsewhere = true},
      {.name = "mystic, the terminal of handle 0",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--dropfile", "{bbs}/temp1/door32.sys",
                     "--node", "1"},
       .bbsFiles = {{"temp1/door32.sys", Door32(2, 0)}},
       .handles = kTerminalOnStdin},
      {.name = "enigma, io: stdio",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--dropfile", "{bbs}/" + door32, "--node", "1"},
       .bbsFiles = {{door32, Door32(2, 0)}},
       .handles = kTerminalOnStdin},
      {.name = "wwiv, DOOR32 (Socket)",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--dropfile", "{bbs}/" + door32, "--node", "1"},
       .bbsFiles = {{door32, Door32(2, 5)}},
       .handles = kSocketOn5,
       .fromElsewhere = true},
      {.name = "magicka, stdio = true: the socket left open and /FD",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--node", "1", "/FD"},
       .bbsFiles = {{door32, Door32(2, 5)}},
       .handles = {{0, HandleKind::kTerminal}, {5, HandleKind::kSocket}},
       .fromElsewhere = true},
      {.name = "envy, comm type 0 and /FD",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--node", "1", "/FD"},
       .bbsFiles = {{door32, Door32(0, 5)}},
       .handles = {{0, HandleKind::kTerminal}, {5, HandleKind::kSocket}},
       .fromElsewhere = true},
      {.name = "maximus, talisman, generic: the socket DOOR32.SYS names",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--node", "1"},
       .bbsFiles = {{door32, Door32(2, 5)}},
       .handles = kSocketOn5},
      {.name = "a DOS-style DOOR.SYS on standard I/O",
       .arguments = {"DOOR.CFG", "--node", "1", "/FD"},
       .bbsFiles = {{"node1/DOOR.SYS", Read(FixturePath("dropfiles/door.sys"))}},
       .handles = kTerminalOnStdin,
       .doorCfgLine1 = "{bbs}/node%NODE%/DOOR.SYS"},
      {.name = "by hand before any call: the handle is not open in the check",
       .arguments = {"DOOR.CFG", "--dir", "{door}", "--node", "1"},
       .bbsFiles = {{door32, Door32(2, 5)}}},

      // The mistakes.
      {.name = "wrong drop-file path",
       .arguments = {"DOOR.CFG", "--dropfile", "{bbs}/node2/door32.sys", "/FD"},
       .bbsFiles = {{door32, Door32(2, 0)}},
       .handles = kTerminalOnStdin,
       .problem = "drop file: reading the drop file: --dropfile names " + bbs +
                  "/node2/door32.sys, which does not exist"},
      {.name = "wrong working directory",
       .arguments = {"DOOR.CFG", "--node", "1", "/FD"},
       .bbsFiles = {{door32, Door32(2, 0)}},
       .problem = "configuration file DOOR.CFG: not in " + elsewhere +
                  " (the working directory) — start the door in the door directory",
       .fromElsewhere = true},
      {.name = "a folder the BBS's user cannot write",
       .arguments = {"DOOR.CFG", "--node", "1", "/FD"},
       .bbsFiles = {{door32, Door32(2, 0)}},
       .handles = kTerminalOnStdin,
       .problem = "may not write " + door,
       .asOtherUser = true},
      {.name = "an unreplaced %NODE%",
       .arguments = {"DOOR.CFG", "/FD"},
       .problem = "holds %NODE% and no --node N is given"},
      {.name = "a specifier the BBS did not replace",
       .arguments = {"DOOR.CFG", "--node", "%N", "/FD"},
       .problem = "command line: --node %N: the node is a number from 1 to 32767"},
      {.name = "a bulletin folder that does not exist",
       .arguments = {"DOOR.CFG", "--node", "1", "/FD"},
       .bbsFiles = {{door32, Door32(2, 0)}},
       .handles = kTerminalOnStdin,
       .problem = "the folder " + bbs + "/gen does not exist",
       .sysopCfgLine1 = "{bbs}/gen/BLT7G"},
      {.name = "two nodes without node numbers",
       .arguments = {"DOOR.CFG", "/FD"},
       .bbsFiles = {{"door32.sys", Door32(2, 0)}},
       .handles = kTerminalOnStdin,
       .problem =
           "node 1: a door is running on it already (process " + std::to_string(getppid()) + ")",
       .doorCfgLine1 = "{bbs}/door32.sys",
       .liveDoorOnNode1 = true},
      {.name = "a DOOR32.SYS socket with a terminal on standard input",
       .arguments = {"DOOR.CFG", "--node", "1"},
       .bbsFiles = {{door32, Door32(2, 5)}},
       .handles = {{0, HandleKind::kTerminal}, {5, HandleKind::kSocket}},
       .problem = "DOOR32.SYS names handle 5 (comm type 2), a socket, while standard input is a "
                  "terminal: the BBS relays the caller through that terminal and the door would "
                  "race it for the caller's keys — add /FD"},
      {.name = "comm type 0 on a pty without /FD",
       .arguments = {"DOOR.CFG", "--node", "1"},
       .bbsFiles = {{door32, Door32(0, -1)}},
       .handles = kTerminalOnStdin,
       .problem = "the door would take the call for a local one — add /FD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.liveDoorOnNode1) {
      ASSERT_NO_FATAL_FAILURE(StartLiveDoor());
    }
    Prepare(c);
    if (c.asOtherUser && geteuid() != 0) fs::permissions(door, fs::perms(0555));
    std::map<std::string, std::string> before = Snapshot(root);
    std::vector<SetupCheckLine> lines = Check(c);
    if (c.asOtherUser && geteuid() != 0) fs::permissions(door, fs::perms(0755));
    std::string all;
    int problems = 0;
    for (const SetupCheckLine& line : lines) {
      all += FormatCheckLine(line) + "\n";
      if (!line.ok) ++problems;
    }
    if (c.problem.empty()) {
      EXPECT_EQ(problems, 0) << all;
      EXPECT_GE(lines.size(), 12u) << all;
    } else {
      bool found = false;
      for (const SetupCheckLine& line : lines)
        if (!line.ok && line.text.find(c.problem) != std::string::npos) found = true;
      EXPECT_TRUE(found) << "expected a problem with \"" << c.problem << "\" in\n" << all;
    }
    EXPECT_EQ(Snapshot(root), before) << "the check wrote something";
  }
}

// What the check says of the drop file and the caller line: the door's own readers and choice.
TEST_F(SetupCheck, TellsWhatTheDoorTakesFromTheDropFileAndWhichLineItWouldChoose) {
  Case wwiv{.arguments = {"DOOR.CFG", "--dir", "{door}", "--node", "1"},
            .bbsFiles = {{"node1/door32.sys", Door32(2, 5)}},
            .handles = kSocketOn5,
            .fromElsewhere = true};
  Prepare(wwiv);
  std::string all;
  for (const SetupCheckLine& line : Check(wwiv)) all += FormatCheckLine(line) + "\n";
  EXPECT_NE(all.find("ok       door directory " + door + " (from --dir)\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find("ok       drop file " + bbs +
                     "/node1/door32.sys (DOOR32.SYS): caller \"Jane Caller\", node 1, 60 minutes "
                     "left, ANSI colour\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("ok       caller line: taking the socket of handle 5 as the caller line "
                     "(DOOR32.SYS names handle 5 (comm type 2), telnet spoken by the door)\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("ok       KELVAR.DAT " + door + "/KELVAR.DAT: 1 question,"), std::string::npos)
      << all;
}

}  // namespace
