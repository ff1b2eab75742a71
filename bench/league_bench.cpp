#include "league_bench.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "figures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 100;
constexpr int kPlayers = 1000;
constexpr int kRuns = 7;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ThisMonth() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%Y-%m", &local);
  return text;
}

// The goals are what a run from the BBS's event scheduler may take: a hub's toss within two
// seconds, a member's within one.

// Runs the program with its output on /dev/null; the wall time in milliseconds, -1 on failure.
double TimedRun(const std::vector<std::string>& argv) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

std::string Board(const std::string& dir, const std::string& address, const std::string& name,
                  const std::string& role) {
  fs::create_directories(dir + "/out");
  fs::create_directories(dir + "/in");
  Write(dir + "/LEAGUE.CFG", "league = KTL\naddress = " + address + "@fsxnet\nname = " + name +
                                 "\nhub = 21:1/100\n" + role + "outbound = " + dir +
                                 "/out\ninbound = " + dir + "/in\n");
  return dir;
}

// Everything a toss wrote, so that the next run starts where the first one did.
void Reset(const std::string& dir) {
  for (const char* name : {"LEAGUE.HUB", "LEAGUE.STA", "LEAGUE.TBL", "LEAGUE.WIN"})
    fs::remove(dir + "/" + name);
  fs::remove_all(dir + "/out");
  fs::create_directories(dir + "/out");
}

}  // namespace

void LeagueFigures(const std::string& binary) {
  char pattern[] = "/tmp/kelvar-bench-league-XXXXXX";
  std::string root = mkdtemp(pattern);
  std::string month = ThisMonth();
  std::string members;
  for (int m = 1; m <= kMembers; ++m) members += " 21:1/" + std::to_string(m);
  std::string hub =
      Board(root + "/hub", "21:1/100", "Hub BBS", "role = hub\nmembers =" + members + "\n");
  std::string packets = root + "/packets";
  fs::create_directories(packets);
  std::fprintf(stderr, "# league: %d members send %d scores each\n", kMembers, kPlayers);
  for (int m = 1; m <= kMembers; ++m) {
    std::string dir = Board(root + "/m" + std::to_string(m), "21:1/" + std::to_string(m),
                            "Member Board Number " + std::to_string(m), "role = member\n");
    std::string queue = "revision 1\n";
    for (int p = 0; p < kPlayers; ++p)
      queue += month + " " + std::to_string((p * 7919 + m * 104729) % 100000) +
               " Player Name Number " + std::to_string(m) + "-" + std::to_string(p) + "\n";
    Write(dir + "/LEAGUE.QUE", queue);
    TimedRun({binary, "league", "send", "--dir", dir});
    for (const auto& entry : fs::directory_iterator(dir + "/out"))
      if (entry.path().extension() == ".lsc")
        fs::copy_file(entry.path(), packets + "/" + entry.path().filename().string());
  }
  std::vector<std::string> packetFiles;
  for (const auto& entry : fs::directory_iterator(packets)) packetFiles.push_back(entry.path());

  Figure hubToss{.name = "league_hub_toss_100x1000_ms",
                 .unit = "ms",
                 .decimals = 1,
                 .goal = 2000,
                 .baselineName = "cat",
                 .note =
                     "kelvar league toss on a hub: 100 members' packets of 1,000 players "
                     "merged, standings queued for each; against cat of the same packets"};
  std::vector<std::string> catPackets = {"cat"};
  catPackets.insert(catPackets.end(), packetFiles.begin(), packetFiles.end());
  std::string standings;
  for (int run = 0; run < kRuns; ++run) {
    Reset(hub);
    for (const std::string& file : packetFiles)
      fs::copy_file(file, hub + "/in/" + fs::path(file).filename().string());
    double ms = TimedRun({binary, "league", "toss", "--dir", hub});
    if (ms >= 0 && fs::is_empty(hub + "/in")) hubToss.samples.push_back(ms);
    double cat = TimedRun(catPackets);
    if (cat >= 0) hubToss.baseline.push_back(cat);
  }
  PrintFigure(hubToss);

  // What the last hub toss queued for member 1, tossed by member 1.
  for (const auto& entry : fs::directory_iterator(hub + "/out"))
    if (entry.path().extension() == ".lst" &&
        entry.path().filename().string().find("_21-1-1-0_") != std::string::npos)
      standings = entry.path();
  std::string member = root + "/m1";
  Figure memberToss{.name = "league_member_toss_100k_rows_ms",
                    .unit = "ms",
                    .decimals = 1,
                    .goal = 1000,
                    .baselineName = "cat",
                    .note =
                        "kelvar league toss on a member: the hub's standings of 100,000 "
                        "players read, the table and bulletins written; against cat of the "
                        "same standings"};
  for (int run = 0; run < kRuns && !standings.empty(); ++run) {
    fs::remove(member + "/LEAGUE.STA");
    fs::copy_file(standings, member + "/in/standings.lst", fs::copy_options::overwrite_existing);
    double ms = TimedRun({binary, "league", "toss", "--dir", member});
    if (ms >= 0 && fs::exists(member + "/LEAGUE.TBL")) memberToss.samples.push_back(ms);
    double cat = TimedRun({"cat", standings});
    if (cat >= 0) memberToss.baseline.push_back(cat);
  }
  PrintFigure(memberToss);
  fs::remove_all(root);
}
