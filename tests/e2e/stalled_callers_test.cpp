// The real binary with callers and a system that hold up what the door writes or reads: a caller
// who stops reading, a caller who floods the line from the first byte, a system logger that takes
// nothing. None of them holds the node: the time limit still ends the call, and SIGTERM at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

const std::string kExpired = "Sorry, but your time has expired!";

// Seconds of the wall clock's minute now.
int SecondOfMinute() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return local.tm_sec;
}

// Milliseconds until the wall clock's next minute begins: when a visit with two minutes left
// has one, and its time limit acts.
int64_t MsToNextMinute() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (60 - now.tv_sec % 60) * 1000 - now.tv_nsec / 1'000'000;
}

class StalledCallers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
    WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys("Jane Caller", 2));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts a visit that begins early enough in a minute for the test to see it before the time
  // limit acts at the next one.
  void WaitForAnEarlyMoment() {
    if (SecondOfMinute() > 45) usleep(static_cast<useconds_t>(MsToNextMinute() + 500) * 1000);
  }

  // Starts the door as a BBS that hands the caller's socket over on standard input and output
  // ("/FD"), standard error to a file, with small socket buffers: the door's end as fd 0 and 1.
  void StartOnSocketStandardIo(PtyDoor& session, const std::vector<std::string>& extraEnv = {}) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    int small = 4096;
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    signal(SIGPIPE, SIG_IGN);
    const std::string binary = KelvarBinary();
    const std::string errors = dir + "/stderr.txt";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setsid();
      if (chdir(dir.c_str()) != 0) _exit(126);
      dup2(ends[1], 0);
      dup2(ends[1], 1);
      int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) dup2(err, 2);
      setenv("TERM", "xterm", 1);
      for (const std::string& entry : extraEnv) putenv(const_cast<char*>(entry.c_str()));
      execl(binary.c_str(), binary.c_str(), "DOOR.CFG", "/FD", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    session.pid = pid;
    session.AttachMaster(ends[0]);
  }

  std::string StandardError() const { return ReadTextFile(dir + "/stderr.txt"); }

  std::string dir;
  PtyDoor door;
};

// The caller stops reading in the middle of the title screen, two minutes left: the door waits
// for the line, and at the next minute the time limit ends the call mid-screen. When the caller
// reads again the notice and the goodbye come, not the rest of the title.
TEST_F(StalledCallers, ACallerWhoStopsReadingIsEndedByTheTimeLimit) {
  std::string title = "\x1b[2J\x1b[1;1HBIG-TITLE-START\r\n";
  for (int line = 0; title.size() < (1 << 20); ++line)
    title += "\x1b[1;3" + std::to_string(1 + line % 7) + "mA title line the caller never reads " +
             std::to_string(line) + "\r\n";
  title += "BIG-TITLE-END\r\n";
  WriteTextFile(dir + "/QT01.DAT", title);
  WaitForAnEarlyMoment();
  ASSERT_NO_FATAL_FAILURE(StartOnSocketStandardIo(door));
  // Read a little at a time (the terminal does not answer the probe), up to the title's start.
  for (int64_t end = SteadyMs() + 20000; door.raw.find("BIG-TITLE-START") == std::string::npos;) {
    ASSERT_LT(SteadyMs(), end) << "the title never started";
    pollfd p{door.master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[512];
    ssize_t got = read(door.master, buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    door.raw.append(buffer, static_cast<size_t>(got));
  }
  // Not reading until the time limit has had its moment.
  const int64_t stalledAt = SteadyMs();
  usleep(static_cast<useconds_t>(MsToNextMinute() + 3000) * 1000);
  const size_t before = door.raw.size();
  int64_t endMs = 0;
  ASSERT_TRUE(WaitForDoorEnd(door, 20000, endMs)) << "the door still waits for the line";
  EXPECT_EQ(door.WaitExit(2000), 0);
  std::string after = door.raw.substr(before);
  EXPECT_NE(after.find(kExpired), std::string::npos);
  EXPECT_NE(after.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(door.raw.find("BIG-TITLE-END"), std::string::npos);
  std::printf("stopped_reader_ended_after_ms %lld (the caller read %zu of %zu title bytes)\n",
              static_cast<long long>(endMs - stalledAt), before, title.size());
}

// Ordinary bytes as fast as the door reads them, from before its first read: the terminal probe
// takes its two seconds and no more, and the time limit ends the call at the next minute.
TEST_F(StalledCallers, ACallerFloodingFromTheFirstByteIsEndedByTheTimeLimit) {
  WaitForAnEarlyMoment();
  door.answerProbe = false;
  ASSERT_NO_FATAL_FAILURE(StartOnSocketStandardIo(door));
  std::atomic<bool> flooding{true};
  std::atomic<long long> flooded{0};
  const int fd = door.master;
  std::thread flood([&] {
    // As fast as the door takes it: far more than the 2 MB/s that held the probe.
    const std::string block(65536, 'x');
    while (flooding) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      ssize_t wrote = send(fd, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (wrote < 0 && errno != EAGAIN) break;
      if (wrote > 0) flooded += wrote;
    }
  });
  const int64_t start = SteadyMs();
  const int64_t limitAt = start + MsToNextMinute();
  int64_t endMs = 0;
  bool ended = WaitForDoorEnd(door, static_cast<int>(limitAt - start) + 20000, endMs);
  flooding = false;
  flood.join();
  ASSERT_TRUE(ended) << "still running; it sent " << door.raw.size() << " bytes";
  EXPECT_EQ(door.WaitExit(2000), 0);
  EXPECT_NE(door.raw.find("Kelvar Test BBS"), std::string::npos);
  EXPECT_NE(door.raw.find(kExpired), std::string::npos);
  std::printf("flooding_caller_ended_ms_after_the_minute %lld (%lld bytes flooded)\n",
              static_cast<long long>(endMs - limitAt), flooded.load());
}

// A system logger that takes nothing: a datagram socket whose queue is full, or a stream socket
// whose backlog is. A door that must report gets it onto standard error and ends; a door in a
// visit is ended by SIGTERM at once.
TEST_F(StalledCallers, AWedgedLoggerNeverHoldsTheDoor) {
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const std::string where = type == SOCK_DGRAM ? "datagram" : "stream";
    const std::string path = dir + "/log-" + where + ".sock";
    int logger = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(logger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (type == SOCK_STREAM) {
      ASSERT_EQ(listen(logger, 0), 0);
    }
    std::vector<int> clients;
    for (int tries = 0; tries < 64; ++tries) {
      int client = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      clients.push_back(client);
      if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
      if (type == SOCK_DGRAM) {
        while (send(client, "x", 1, MSG_DONTWAIT) == 1) {
        }
        break;
      }
    }
    const std::string env = "KELVAR_SYSLOG_SOCKET=" + path;

    // Start-up cannot go on (no drop file): the report is made and the door ends.
    fs::remove(dir + "/DOOR.SYS");
    {
      PtyDoor failing;
      int64_t start = SteadyMs();
      ASSERT_NO_FATAL_FAILURE(StartOnSocketStandardIo(failing, {env}));
      int code = failing.WaitExit(10000);
      EXPECT_NE(code, -1) << where << ": the door is held by the logger";
      EXPECT_NE(code, 0) << where;
      EXPECT_NE(StandardError().find("kelvar: reading the drop file"), std::string::npos)
          << where << ": " << StandardError();
      std::printf("wedged_logger_report_exit_ms %s %lld\n", where.c_str(),
                  static_cast<long long>(SteadyMs() - start));
    }
    // A visit with the same logger: SIGTERM ends it at once.
    WriteTextFile(dir + "/DOOR.SYS", SampleDoorSys("Jane Caller", 60));
    {
      PtyDoor visit;
      visit.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir, {env});
      ASSERT_TRUE(visit.WaitForText("Kelvar Test BBS", 15000)) << visit.ScreenText();
      int64_t signalled = SteadyMs();
      visit.Signal(SIGTERM);
      EXPECT_EQ(visit.WaitExit(3000), 0) << where;
      std::printf("wedged_logger_sigterm_exit_ms %s %lld\n", where.c_str(),
                  static_cast<long long>(SteadyMs() - signalled));
    }
    for (int client : clients) close(client);
    close(logger);
  }
}

}  // namespace
