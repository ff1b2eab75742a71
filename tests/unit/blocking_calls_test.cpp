// The calls that could wait on somebody else: a system logger whose queue is full, a BBS whose
// queue of waiting connections is full, an open that waits, a caller line that takes no more.
// None holds the door: the logger gets the record only when it takes it at once, the connection
// is given up after a while or on a hang-up, the open ends on a hang-up, and a full line waits in
// the room wait its owner gives it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "line/socket_line.h"
#include "line/stdio_line.h"
#include "os/hangup_signals.h"
#include "os/system_log.h"
#include "support/door_test.h"
#include "support/hangup_child.h"

namespace fs = std::filesystem;

namespace {

sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

// Sockets a test opens, closed at its end.
struct Sockets {
  std::vector<int> fds;
  ~Sockets() {
    for (int fd : fds) close(fd);
  }
  int Add(int fd) {
    if (fd >= 0) fds.push_back(fd);
    return fd;
  }
};

// A logger that never reads: a datagram socket whose queue is full, or a stream socket whose
// backlog of connections is.
void WedgedLogger(int type, const std::string& path, Sockets& sockets) {
  int logger = sockets.Add(socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
  sockaddr_un address = UnixAddress(path);
  ASSERT_EQ(bind(logger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  if (type == SOCK_STREAM) {
    ASSERT_EQ(listen(logger, 0), 0);
  }
  int filled = 0;
  for (int tries = 0; tries < 10'000; ++tries) {
    int client = sockets.Add(socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
    if (type == SOCK_DGRAM) {
      while (send(client, "x", 1, MSG_DONTWAIT) == 1) ++filled;
      break;
    }
    ++filled;
  }
  ASSERT_GT(filled, 0);
}

// A listening loopback port whose queue of waiting connections is full: a BBS that stopped
// accepting. Its port, or 0.
int FullAcceptQueue(Sockets& sockets) {
  int listener = sockets.Add(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 0) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 0;
  // Connections are made until one is not answered.
  for (int tries = 0; tries < 16; ++tries) {
    int client = sockets.Add(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd p{client, POLLOUT, 0};
    if (poll(&p, 1, 300) == 0) return ntohs(address.sin_port);
  }
  return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(BlockingCalls, AWedgedLoggerDoesNotGetTheRecordAndDoesNotHoldTheDoor) {
  const std::string dir = MakeTemporaryDirectory();
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    Sockets sockets;
    const std::string path = dir + (type == SOCK_DGRAM ? "/dgram.sock" : "/stream.sock");
    ASSERT_NO_FATAL_FAILURE(WedgedLogger(type, path, sockets));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendToSystemLog(path, "kelvar", "node 1: a report nobody takes")) << path;
    std::printf("wedged_logger_send_ms %s %.1f\n", type == SOCK_DGRAM ? "datagram" : "stream",
                SecondsSince(start) * 1000);
  }
  fs::remove_all(dir);
}

// A BBS that stopped accepting is given up on after the connection's time, error 68 for the
// door; a hang-up signal ends the wait before that, whenever it comes.
TEST(BlockingCalls, AConnectionToAFullAcceptQueueIsGivenUp) {
  Sockets sockets;
  int port = FullAcceptQueue(sockets);
  ASSERT_NE(port, 0) << "the accept queue never filled";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ConnectLoopbackLine(port, 500), nullptr);
  std::printf("full_accept_queue_connect_ms %.1f (timeout 500)\n", SecondsSince(start) * 1000);
  for (bool before : {true, false}) {
    EXPECT_TRUE(HangupEndsTheWait(
        before, [] { return true; }, [&] { ConnectLoopbackLine(port, 60'000); }))
        << (before ? "the signal came before" : "the signal comes during");
  }
}

// A full line calls its room wait, telling it whether the line moved since the last call; a wait
// that gives up ends the write as a hang-up. What the other end has not read yet is unsent.
TEST(BlockingCalls, AFullLineWaitsInItsRoomWaitAndCountsWhatIsUnsent) {
  int pipes[2][2];
  ASSERT_EQ(pipe(pipes[0]), 0);
  ASSERT_EQ(pipe(pipes[1]), 0);
  {
    std::unique_ptr<Line> line = OpenStandardIoLine(pipes[0][0], pipes[1][1]);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->Write("goodbye"));
    EXPECT_EQ(line->Unsent(), 7);
    char read7[7];
    ASSERT_EQ(read(pipes[1][0], read7, sizeof read7), 7);
    EXPECT_EQ(line->Unsent(), 0);

    std::vector<bool> calls;
    line->SetRoomWait([&](bool moved) {
      calls.push_back(moved);
      return calls.size() < 3;
    });
    EXPECT_FALSE(line->Write(std::string(1 << 20, 'x')));
    EXPECT_EQ(calls, (std::vector<bool>{true, false, false}));
    EXPECT_GT(line->Unsent(), 0);
    EXPECT_FALSE(line->CarrierPresent());
  }
  for (auto& ends : pipes) {
    close(ends[0]);
    close(ends[1]);
  }
}

// An open that waits (a FIFO nobody reads, opened for writing) made with the hang-up signals let
// through ends on a hang-up, whenever it comes.
TEST(BlockingCalls, AnOpenThatWaitsEndsOnAHangUp) {
  const std::string dir = MakeTemporaryDirectory();
  const std::string fifo = dir + "/PIPE";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (bool before : {true, false}) {
    EXPECT_TRUE(HangupEndsTheWait(
        before, [] { return true; },
        [&] {
          int fd = WithHangupsLetThrough([&] { return open(fifo.c_str(), O_WRONLY | O_CLOEXEC); });
          if (fd >= 0) close(fd);
        }))
        << (before ? "the signal came before" : "the signal comes during");
  }
  fs::remove_all(dir);
}
