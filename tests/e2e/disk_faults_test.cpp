// A serial-line node whose door directory cannot be written, or whose disk fills up at one file or
// another (a file-size limit, with SIGXFSZ ignored, so writes fail with EFBIG as on a full disk).
// The sysop sees the error banner in the local console (tmux), TESSEL.ERR gets one line where it
// can be written, the door ends with a non-zero code and no data file is left damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// How far the caller (or the sysop) takes the visit.
enum class Steps { None, StartGame, QuitGame, EndGame, SysopDrop };

// Each case names what differs from three players seeded and nothing limited.
struct DiskCase {
  const char* name;
  bool directoryReadOnly = false;  // the door may read and search the directory but not write it
  bool playersReadOnly = false;    // the door may read PLAYERS.DAT but not write it
  long sizeLimit = 0;              // bytes a file may grow to; 0 for none
  int seededPlayers = 3;
  size_t seededLogBytes = 0;
  Steps steps = Steps::None;
  int error;
  const char* failingFile;  // named under the banner as the file that could not be written
  bool logWritable = true;
};

const DiskCase kCases[] = {
    {.name = "read-only directory",
     .directoryReadOnly = true,
     .error = 70,
     .failingFile = "QUIZMO.LOG",
     .logWritable = false},
    {.name = "read-only players file",
     .playersReadOnly = true,
     .steps = Steps::StartGame,
     .error = 70,
     .failingFile = "PLAYERS.DAT"},
    {.name = "disk full at the visit log",
     .sizeLimit = 4096,
     .seededLogBytes = 4000,
     .error = 61,
     .failingFile = "QUIZMO.LOG"},
    {.name = "disk full at the players file",
     .sizeLimit = 10 * 64 + 32,
     .seededPlayers = 10,
     .steps = Steps::QuitGame,
     .error = 61,
     .failingFile = "PLAYERS.DAT"},
    {.name = "disk full at the top ten",
     .sizeLimit = 700,
     .steps = Steps::EndGame,
     .error = 61,
     .failingFile = "QUIZMO1.B"},
    {.name = "disk full at the drop file",
     .sizeLimit = 300,
     .steps = Steps::SysopDrop,
     .error = 61,
     .failingFile = "DOOR.SYS"},
};

// Root writes anywhere: under root a permission case runs the door as nobody, with what it must
// not write owned by root. An ordinary user's door is kept out by the files' modes alone.
bool AsNobody(const DiskCase& c) {
  return (c.directoryReadOnly || c.playersReadOnly) && geteuid() == 0;
}

const char kOldBulletin[] = "An older top-ten bulletin\r\n";

struct Seeds {
  std::string dropFile, players, topTen, log;
};

Seeds LayOut(const std::string& dir, const DiskCase& c, const std::string& device) {
  Seeds seeds;
  WriteTextFile(dir + "/DOOR.CFG", "DOOR.SYS\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  seeds.dropFile = SampleDoorSys("Jane Caller");
  WriteTextFile(dir + "/DOOR.SYS", seeds.dropFile);
  std::vector<TopTenRow> rows;
  for (int i = 0; i < c.seededPlayers; ++i) {
    std::string name = "Stored Player " + std::to_string(i + 1);
    seeds.players += PlayerRecordBytes(name, 3, 100 - 10 * i);
    if (rows.size() < 10) rows.push_back({100 - 10 * i, name});
  }
  rows.resize(10, TopTenRow{0, "NO NAME"});
  seeds.topTen = TopTenFileText(rows);
  WriteTextFile(dir + "/PLAYERS.DAT", seeds.players);
  WriteTextFile(dir + "/QUIZMO1.BUL", seeds.topTen);
  WriteTextFile(dir + "/QUIZMO1.BLT", kOldBulletin);
  WriteTextFile(dir + "/QUIZMO1G.BLT", kOldBulletin);
  std::string line = "An earlier visit of an earlier caller, kept in the visit log\r\n";
  while (seeds.log.size() + line.size() <= c.seededLogBytes) seeds.log += line;
  if (!seeds.log.empty()) WriteTextFile(dir + "/QUIZMO.LOG", seeds.log);

  if (AsNobody(c)) {
    uid_t owner = c.directoryReadOnly ? 0 : kNobody;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (chown(entry.path().c_str(), owner, owner) != 0) ADD_FAILURE() << entry.path();
    if (chown(dir.c_str(), owner, owner) != 0) ADD_FAILURE() << dir;
    if (c.playersReadOnly && chown((dir + "/PLAYERS.DAT").c_str(), 0, 0) != 0) ADD_FAILURE();
    if (chown(device.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << device;
  }
  if (c.playersReadOnly) chmod((dir + "/PLAYERS.DAT").c_str(), 0444);
  chmod(dir.c_str(), c.directoryReadOnly ? 0555 : 0755);
  return seeds;
}

std::string NodeCommand(const std::string& dir, const DiskCase& c, const std::string& device) {
  std::string command = "cd " + ShellQuote(dir) + " && trap '' XFSZ && ";
  if (c.sizeLimit > 0)
    command +=
        "prlimit --fsize=" + std::to_string(c.sizeLimit) + ":" + std::to_string(c.sizeLimit) + " ";
  std::string binary = KelvarBinary();
  if (AsNobody(c)) {
    command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    binary = KelvarBinaryForOtherUsers();
  }
  return command + "env KELVAR_COM1=" + device + " " + ShellQuote(binary) + " DOOR.CFG";
}

void Drive(const DiskCase& c, PtyDoor& caller, const ConsoleSession& console) {
  if (c.steps == Steps::None) return;
  if (!caller.WaitForText("Kelvar Test BBS", 30000)) return;
  if (c.steps == Steps::SysopDrop) {
    if (WaitForConsole(console, "HOME=Help", 5000, &caller)) console.Keys("F8");
    return;
  }
  caller.Send("\r");
  if (!caller.WaitForText("Welcome To Kelvar Trivia", 10000)) return;
  caller.Send("1\r");
  if (c.steps == Steps::StartGame || !caller.WaitForText("YOUR ANSWER", 10000)) return;
  caller.Send(c.steps == Steps::QuitGame ? "Q\r" : "E\r");
}

// Every problem found with one case's run, one a line; "" when there is none.
std::string RunCase(const DiskCase& c) {
  std::string problems;
  auto problem = [&](const std::string& what) { problems += what + "\n"; };
  std::string dir = MakeDemoDoorDir();
  int master = -1, slave = -1;
  char device[128];
  if (openpty(&master, &slave, device, nullptr, nullptr) != 0) return "no pty";
  // Nodes started meanwhile must not hold this line open.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  Seeds seeds = LayOut(dir, c, device);
  PtyDoor caller;
  caller.AttachMaster(master);
  ConsoleSession console;
  if (!console.Start(NodeCommand(dir, c, device))) return "tmux did not start";

  Drive(c, caller, console);
  std::string banner =
      std::string(c.error == 70 ? "Permission denied" : "Disk Full") + "  Aborting";
  if (!WaitForConsole(console, banner, 30000, &caller)) {
    problem("no banner \"" + banner + "\":\n" + console.Capture());
  } else {
    std::string screen = console.Capture();
    if (screen.find(c.failingFile, screen.find(banner)) == std::string::npos)
      problem(std::string("the banner does not name ") + c.failingFile + ":\n" + screen);
  }
  int status = -1;
  for (int64_t end = SteadyMs() + 15000; status < 0 && SteadyMs() < end; caller.Pump(100))
    status = console.ExitStatus();
  if (status <= 0) problem("exit status " + std::to_string(status) + "\n" + console.Capture());

  std::string log = ReadTextFile(dir + "/TESSEL.ERR");
  if (!c.logWritable) {
    if (fs::exists(dir + "/TESSEL.ERR")) problem("TESSEL.ERR written: " + log);
  } else {
    // "Tessel: ERROR # <number> in Line <label> ON <date> AT <time>", the numbers in print form.
    size_t lineEnd = log.find("\r\n");
    bool one = log.rfind("Tessel: ERROR # ", 0) == 0 && lineEnd + 2 == log.size() &&
               std::atoi(log.c_str() + 16) == c.error && log.find(" in Line ") != std::string::npos;
    if (!one)
      problem("TESSEL.ERR is not one line with error " + std::to_string(c.error) + ": \"" + log +
              "\"");
  }

  // A fatal error ends the visit without the drop file's write-back, and a write-back that failed
  // leaves the old file: the BBS finds it as it wrote it.
  std::string dropFile = ReadTextFile(dir + "/DOOR.SYS");
  if (dropFile != seeds.dropFile) {
    std::string damage = DoorSysDamage(dropFile, seeds.dropFile);
    problem("DOOR.SYS was written" + (damage.empty() ? "" : ", and is damaged: " + damage));
  }
  std::vector<PlayerRow> players;
  std::string damage = ReadPlayersFile(dir + "/PLAYERS.DAT", players);
  if (!damage.empty()) problem("PLAYERS.DAT: " + damage);
  if (ReadTextFile(dir + "/PLAYERS.DAT").substr(0, seeds.players.size()) != seeds.players)
    problem("PLAYERS.DAT: the stored players changed");
  std::vector<TopTenRow> topTen;
  damage = ReadTopTenFile(dir + "/QUIZMO1.BUL", topTen);
  if (!damage.empty()) problem("QUIZMO1.BUL: " + damage);
  // The list and its bulletins change together or not at all.
  bool listChanged = ReadTextFile(dir + "/QUIZMO1.BUL") != seeds.topTen;
  for (const char* bulletin : {"QUIZMO1.BLT", "QUIZMO1G.BLT"})
    if ((ReadTextFile(dir + "/" + bulletin) != kOldBulletin) != listChanged)
      problem(std::string(bulletin) + " and QUIZMO1.BUL disagree");
  std::string visitLog = ReadTextFile(dir + "/QUIZMO.LOG");
  if (visitLog.substr(0, seeds.log.size()) != seeds.log ||
      (!visitLog.empty() && visitLog.substr(visitLog.size() - 2) != "\r\n"))
    problem("QUIZMO.LOG damaged: ends \"" +
            visitLog.substr(visitLog.size() > 80 ? visitLog.size() - 80 : 0) + "\"");
  std::string left = LeftBehind(dir);
  if (!left.empty()) problem("left behind " + left);

  close(slave);
  if (problems.empty()) {
    chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  } else
    problems += "left in " + dir + "\n";
  return problems;
}

}  // namespace

TEST(DiskFaults, UnwritableOrFullDiskEndsWithTheBannerAndWholeFiles) {
  if (geteuid() == 0 && KelvarBinaryForOtherUsers().empty())
    GTEST_SKIP() << "the permission cases run the door as nobody, who cannot reach "
                 << KelvarBinary() << ", and no copy could be made in /tmp";
  constexpr int kCount = sizeof kCases / sizeof kCases[0];
  std::vector<std::string> problems(kCount);
  InParallel(kCount, kCount, [&](int i) { problems[i] = RunCase(kCases[i]); });
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(problems[i], "") << kCases[i].name;
}
