// kelvar league send and toss killed (SIGKILL) at every moment of their work, over and over: the
// run after the last kill makes everything good, no score is lost and none counts twice, and the
// outbound holds exactly the packets its flow files list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 10;
constexpr int kPlayers = 200;

std::string ThisMonth() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%Y-%m", &local);
  return text;
}

pid_t StartLeague(const std::string& command, const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string binary = KelvarBinary();
    execl(binary.c_str(), binary.c_str(), "league", command.c_str(), "--dir", dir.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int RunLeague(const std::string& command, const std::string& dir) {
  int status = 0;
  waitpid(StartLeague(command, dir), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the command again and again, killed after 0, 150, 300 ... microseconds, until a run
// finishes on its own; returns the number of runs killed.
int KillAtEveryMoment(const std::string& command, const std::string& dir) {
  int killed = 0;
  for (int delay = 0; delay < 2000000; delay += 150) {
    pid_t pid = StartLeague(command, dir);
    usleep(static_cast<useconds_t>(delay));
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return killed;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
      ++killed;
    else
      return killed;
  }
  return killed;
}

class LeagueCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTemporaryDirectory("kelvar-league-crash");
    month = ThisMonth();
    std::string members;
    for (int m = 1; m <= kMembers; ++m) members += " 21:1/" + std::to_string(m);
    for (const char* hub : {"hubA", "hubB"}) {
      std::string dir = root + "/" + hub;
      fs::create_directories(dir + "/out");
      fs::create_directories(dir + "/in");
      WriteTextFile(dir + "/LEAGUE.CFG",
                    "league = KTL\naddress = 21:1/100@fsxnet\nname = Hub\n"
                    "hub = 21:1/100\nrole = hub\nmembers =" +
                        members + "\noutbound = " + dir + "/out\ninbound = " + dir + "/in\n");
    }
    for (int m = 1; m <= kMembers; ++m) {
      std::string dir = Member(m);
      fs::create_directories(dir + "/out");
      fs::create_directories(dir + "/in");
      WriteTextFile(dir + "/LEAGUE.CFG", "league = KTL\naddress = 21:1/" + std::to_string(m) +
                                             "@fsxnet\nname = Board " + std::to_string(m) +
                                             "\nhub = 21:1/100\nrole = member\noutbound = " + dir +
                                             "/out\ninbound = " + dir + "/in\n");
      std::string queue = "revision 1\n";
      for (int p = 0; p < kPlayers; ++p)
        queue += month + " " + std::to_string((p * 7919 + m * 104729) % 100000) + " Player " +
                 std::to_string(m) + "-" + std::to_string(p) + "\n";
      WriteTextFile(dir + "/LEAGUE.QUE", queue);
    }
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root);
  }
  std::string Member(int m) const { return root + "/member" + std::to_string(m); }

  // The mailer's part: what the member's flow file for the hub lists goes to each hub's inbound.
  void Carry(int m) {
    std::string flow = Member(m) + "/out/00010064.flo";
    std::string text = ReadTextFile(flow);
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find('\n', pos);
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      ASSERT_EQ(line[0], '^') << line;
      std::string file = line.substr(1);
      for (const char* hub : {"hubA", "hubB"})
        fs::copy_file(file, root + "/" + hub + "/in/" + fs::path(file).filename().string());
      fs::remove(file);
    }
    fs::remove(flow);
  }

  // The outbound's files are exactly the ones its flow files list, and no busy flag is left.
  void ExpectOutboundTidy(const std::string& outbound) {
    std::vector<std::string> listed, present;
    for (const auto& entry : fs::recursive_directory_iterator(outbound)) {
      std::string name = entry.path().filename().string();
      EXPECT_NE(entry.path().extension(), ".bsy") << entry.path();
      std::string ext = entry.path().extension().string();
      if (ext == ".flo" || ext == ".hlo") {
        std::string text = ReadTextFile(entry.path());
        for (size_t pos = 0; pos < text.size();) {
          size_t end = text.find('\n', pos);
          listed.push_back(fs::path(text.substr(pos + 1, end - pos - 1)).filename().string());
          pos = end + 1;
        }
      } else if (ext == ".lsc" || ext == ".lst" || name[0] == '.') {
        present.push_back(name);
      }
    }
    std::sort(listed.begin(), listed.end());
    std::sort(present.begin(), present.end());
    EXPECT_EQ(listed, present) << outbound;
  }

  std::string root, month;
};

}  // namespace

TEST_F(LeagueCrash, SendAndTossKilledAtAnyPointLoseNoScoreAndCountNoneTwice) {
  // Member 1's send is killed at every moment before one finishes; the others send once.
  int sendKills = KillAtEveryMoment("send", Member(1));
  EXPECT_GT(sendKills, 3);
  EXPECT_EQ(RunLeague("send", Member(1)), 0);
  ExpectOutboundTidy(Member(1) + "/out");
  for (int m = 2; m <= kMembers; ++m) ASSERT_EQ(RunLeague("send", Member(m)), 0);
  for (int m = 1; m <= kMembers; ++m) ASSERT_NO_FATAL_FAILURE(Carry(m));

  // Hub A tosses once; hub B's tosses are killed at every moment before one finishes.
  ASSERT_EQ(RunLeague("toss", root + "/hubA"), 0);
  int tossKills = KillAtEveryMoment("toss", root + "/hubB");
  EXPECT_GT(tossKills, 3);
  EXPECT_EQ(RunLeague("toss", root + "/hubB"), 0);

  std::string expected = Shell(KelvarBinary() + " league show --dir " + root + "/hubA");
  std::string shown = Shell(KelvarBinary() + " league show --dir " + root + "/hubB");
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), kMembers * kPlayers + 1);
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(fs::is_empty(root + "/hubB/in"));
  ExpectOutboundTidy(root + "/hubB/out");
  for (int m = 1; m <= kMembers; ++m) {
    char flow[64];
    snprintf(flow, sizeof flow, "/hubB/out/0001%04x.hlo", m);
    EXPECT_EQ(ReadTextFile(root + flow).find('\n'), ReadTextFile(root + flow).size() - 1) << flow;
  }
  // Every member gets the same standings from either hub (but for their numbers and checksums).
  auto rows = [&](const std::string& hub, int m) {
    std::string text;
    char name[48];
    snprintf(name, sizeof name, "ktl_st_21-1-%d-0_", m);
    for (const auto& entry : fs::directory_iterator(root + "/" + hub + "/out"))
      if (entry.path().filename().string().rfind(name, 0) == 0) text = ReadTextFile(entry.path());
    std::string kept;
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find('\n', pos);
      std::string line = text.substr(pos, end - pos + 1);
      pos = end + 1;
      if (line.rfind("sequence ", 0) != 0 && line.rfind("end ", 0) != 0) kept += line;
    }
    return kept;
  };
  for (int m = 1; m <= kMembers; ++m) {
    EXPECT_FALSE(rows("hubA", m).empty()) << m;
    EXPECT_EQ(rows("hubB", m), rows("hubA", m)) << m;
  }
  std::cout << "send killed " << sendKills << " times, toss killed " << tossKills << " times\n";
}
