// Two visits side by side in one process, each a session of its own on its own fake machine and
// door directory: their callers type at the same time, and each caller sees only its own screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "door/door.h"
#include "game/trivia.h"
#include "support/door_test.h"
#include "support/game_visit.h"
#include "support/screen_text.h"

namespace {

// One node: a door directory with a DOOR.SYS for its caller, a session on it, and the caller's
// keys for a whole visit (title, one question, the game end without the top ten).
struct Node {
  explicit Node(const std::string& name) : caller(name) {
    for (const char* screen : {"QT01", "0009", "0002", "HELP", "0006", "0005"})
      Write(std::string(screen) + ".DAT", std::string("[") + screen + " screen]\x1a");
    Write("SYSOP.CFG", "BULLETINS\r\nBULLETINS\\PLAIN.BLT\r\n\r\n\r\n\r\n");
    Write("KELVAR.DAT", QuestionFileBytes(3, "BBB"));
    std::ifstream in(FixturePath("dropfiles/door.sys"), std::ios::binary);
    std::string sys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sys.replace(sys.find("JOHN SMITH"), 10, caller);
    Write("DOOR.SYS", sys);
    Write("DOOR.CFG", "DOOR.SYS\r\n" + caller + " BBS\r\nSam\r\nSysop\r\n");
    door.SetCommandTail("DOOR.CFG /FD");
    // Enter at the title, 1 for a game, B (right), E to the game end, N for no top ten; each
    // entry but the last ends with Enter.
    machine.CallerTypes("\r", 8);
    machine.CallerTypes("1\r", 10);
    machine.CallerTypes("B\r", 12);
    machine.CallerTypes("E\r", 16);
    machine.CallerTypes("N", 30);
  }
  ~Node() { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  void Visit() {
    exitCode = door.RunGuarded([this] { Trivia(door).Run(); });
  }

  std::string caller;
  std::string dir = MakeTemporaryDirectory();
  TestMachine machine;
  Door door{machine, DoorSetup{.directory = dir, .commandTail = ""}};
  int exitCode = -1;
};

}  // namespace

TEST(TwoSessions, TwoCallersPlayAtOnceAndEachSeesOnlyTheirOwnVisit) {
  Node alice("ALICE ANDERS");
  Node bob("BOB BAKER");
  std::thread first([&] { alice.Visit(); });
  std::thread second([&] { bob.Visit(); });
  first.join();
  second.join();

  for (Node* node : {&alice, &bob}) {
    const Node& other = node == &alice ? bob : alice;
    std::string shown = WithoutSequences(node->machine.sent);
    EXPECT_EQ(node->exitCode, 0) << node->caller;
    EXPECT_NE(shown.find(node->caller + " BBS"), std::string::npos) << node->caller;
    EXPECT_EQ(shown.find(other.caller), std::string::npos) << node->caller;
    EXPECT_NE(shown.find("CORRECT"), std::string::npos) << node->caller;
    EXPECT_NE(ScreenRowText(node->door.terminal.screen, 24).find(node->caller), std::string::npos);
    EXPECT_NE(node->door.ctx.fullName, other.door.ctx.fullName);
  }
}
