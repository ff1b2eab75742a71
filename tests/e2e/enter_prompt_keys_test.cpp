// A caller on standard I/O presses keys at the title's Enter prompt of the real door: the
// pseudo-terminal is raw, a Ctrl-C is an ignored byte rather than a SIGINT, letters and Enter are
// taken without an echo, and a hang-up then writes the drop file back once and gives the line back
// in the modes the BBS handed over. (The same keys in the idle port reset windows are the
// integration test IdlePortResetOnATerminal, on the virtual clock.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

bool Raw(const termios& t) {
  return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (ICRNL | IXON)) &&
         !(t.c_oflag & OPOST);
}

}  // namespace

TEST(EnterPromptKeys, CtrlCAndLettersAreTakenWithoutAnEchoAndTheLineGoesBackAsHandedOver) {
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  std::string original = SampleDoorSys("Jane Caller");
  WriteTextFile(dir + "/DOOR.SYS", original);
  PtyDoor door;
  door.Start(KelvarBinary(), {"DOOR.CFG", "/FD"}, dir);

  // The title screen's Enter prompt takes keys without an echo and has no timeout.
  ASSERT_TRUE(door.WaitForText("to Continue", 30000)) << door.ScreenText();
  termios atPrompt{};
  tcgetattr(door.master, &atPrompt);
  EXPECT_TRUE(Raw(atPrompt));
  size_t before = door.raw.size();
  door.Send("\x03");  // Ctrl-C: a control byte the prompt ignores
  door.Pump(500);
  EXPECT_EQ(door.raw.substr(before), "") << "the Ctrl-C was echoed";
  EXPECT_NE(waitpid(door.pid, nullptr, WNOHANG), door.pid) << "the Ctrl-C ended the door";

  before = door.raw.size();
  door.Send("qzx\r");
  EXPECT_TRUE(door.WaitForText("Welcome To Kelvar Trivia", 15000))
      << "Enter did not end the prompt:\n"
      << door.ScreenText();
  EXPECT_EQ(door.raw.find("qzx", before), std::string::npos) << "the letters were echoed";
  termios menu{};
  tcgetattr(door.master, &menu);
  EXPECT_TRUE(Raw(menu));

  FileWriteWatch watch(dir, "DOOR.SYS");
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(5000), 0);
  EXPECT_EQ(watch.Writes(), 1);
  EXPECT_EQ(DoorSysDamage(ReadTextFile(dir + "/DOOR.SYS"), original), "");
  // The BBS gets its line back in the modes it handed over.
  EXPECT_EQ(door.atExit.c_lflag, door.handedOver.c_lflag);
  EXPECT_EQ(door.atExit.c_iflag, door.handedOver.c_iflag);
  fs::remove_all(dir);
}
