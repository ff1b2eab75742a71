#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "core/text_helpers.h"
#include "game/player_file.h"
#include "game/trivia.h"
#include "support/door_test.h"

namespace {

constexpr int kPlayersPerNode = 300;

class ConcurrentPlayersTest : public DoorTest {
 protected:
  // Runs work(node) in two processes that start together; true when both ended well.
  template <typename Work>
  bool OnTwoNodes(Work work) {
    int gate[2];
    if (pipe(gate) != 0) return false;
    pid_t children[2];
    for (int node = 0; node < 2; ++node) {
      children[node] = fork();
      if (children[node] == 0) {
        close(gate[1]);
        char go;
        int status = read(gate[0], &go, 1) == 0 ? 0 : 2;
        try {
          work(node);
        } catch (...) {
          status = 3;
        }
        _exit(status);
      }
    }
    close(gate[0]);
    close(gate[1]);  // both nodes start at once
    bool ok = true;
    for (pid_t child : children) {
      int status = 0;
      ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           ok;
    }
    return ok;
  }
};

}  // namespace

TEST_F(ConcurrentPlayersTest, NewPlayersSavedAtOnceAreAllKept) {
  ASSERT_TRUE(OnTwoNodes([this](int node) {
    for (int i = 0; i < kPlayersPerNode; ++i) {
      Trivia trivia{door};
      door.ctx.fullName = "Node " + std::to_string(node) + " Player " + std::to_string(i);
      trivia.FindPlayer();
      trivia.state.score = i;
      trivia.SavePlayer();
    }
  }));
  std::string bytes = ReadFile("PLAYERS.DAT");
  ASSERT_EQ(bytes.size() % kPlayerRecordLength, 0u);
  std::set<std::string> names;
  for (size_t at = 0; at < bytes.size(); at += kPlayerRecordLength)
    names.insert(Trim(DecodePlayerRecord(bytes.substr(at, kPlayerRecordLength)).name));
  for (int node = 0; node < 2; ++node)
    for (int i = 0; i < kPlayersPerNode; ++i) {
      std::string name = "Node " + std::to_string(node) + " Player " + std::to_string(i);
      EXPECT_EQ(names.count(name), 1u) << name;
    }
  EXPECT_EQ(bytes.size(), 2 * kPlayersPerNode * kPlayerRecordLength);
}

TEST_F(ConcurrentPlayersTest, TopTenUpdatesAtOnceAreAllKept) {
  door.identity.title = "KELVAR TRIVIA ";
  door.identity.shortName = "QUIZMO1";
  ASSERT_TRUE(OnTwoNodes([this](int node) {
    Trivia trivia{door};
    for (int i = 0; i < 5; ++i) {
      door.ctx.fullName = "node" + std::to_string(node) + " caller" + std::to_string(i);
      trivia.UpdateTopTen(100 + 10 * i + node);
    }
  }));
  std::string data = ReadFile("QUIZMO1.BUL");
  for (int node = 0; node < 2; ++node)
    for (int i = 0; i < 5; ++i) {
      std::string line = " " + std::to_string(100 + 10 * i + node) + " ,Node" +
                         std::to_string(node) + " Caller" + std::to_string(i) + "\r\n";
      EXPECT_NE(data.find(line), std::string::npos) << line;
    }
}
