// The door built with AddressSanitizer and UndefinedBehaviorSanitizer, run as a telnet BBS runs
// it: a whole remote game, and a caller who hangs up in the middle of one. Either visit must end
// as the shipped door's does, with no report from the sanitizers (they write their reports to
// files in the door directory, so that a report is never mistaken for the caller's screen).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

class SanitizedDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeDemoDoorDir();
    WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
    original = SampleDoorSys("Jane Caller");
    WriteTextFile(dir + "/DOOR.SYS", original);
  }
  void TearDown() override { fs::remove_all(dir); }

  void StartDoor() {
    door.Start(KelvarSanitizedBinary(), {"DOOR.CFG", "/FD"}, dir,
               {"ASAN_OPTIONS=log_path=" + dir + "/asan:detect_leaks=1",
                "UBSAN_OPTIONS=log_path=" + dir + "/ubsan:print_stacktrace=1:halt_on_error=1"});
    ASSERT_TRUE(door.WaitForText("Kelvar Test BBS", 30000)) << door.ScreenText();
    door.Send("\r");
    ASSERT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 10000)) << door.ScreenText();
  }

  // The sanitizers' reports in the door directory, whole.
  std::string Reports() const {
    std::string reports;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("asan", 0) == 0 || name.rfind("ubsan", 0) == 0)
        reports += name + ":\n" + ReadTextFile(entry.path().string());
    }
    return reports;
  }

  std::string dir;
  std::string original;
  PtyDoor door;
};

}  // namespace

TEST_F(SanitizedDoor, AWholeGameEndsWithoutAReport) {
  std::vector<char> letters = CorrectLetters();
  ASSERT_FALSE(letters.empty());
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  ASSERT_NO_FATAL_FAILURE(PlayOneRightAnswerAndLeave(door, letters[0]));
  EXPECT_EQ(Reports(), "");
  std::vector<PlayerRow> players;
  ASSERT_EQ(ReadPlayersFile(dir + "/PLAYERS.DAT", players), "");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].score, 10);
}

TEST_F(SanitizedDoor, AHangUpAtAQuestionEndsWithoutAReport) {
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  door.Send("1\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 10000)) << door.ScreenText();
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(10000), 0);
  EXPECT_EQ(DoorSysDamage(ReadTextFile(dir + "/DOOR.SYS"), original), "");
  EXPECT_EQ(Reports(), "");
}
