#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/command_line.h"

namespace {

TEST(DoorOptions, TheOptionsAfterTheConfigurationFile) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> dropFile;
    std::optional<int16_t> node;
    std::optional<int> connect;
    TelnetChoice telnet;
    CharsetChoice charset;
    std::string tail;
    bool problem;
  } cases[] = {
      {{"door.cfg"}, {}, {}, {}, TelnetChoice::kByLine, CharsetChoice::kAsk, "DOOR.CFG", false},
      {{"door.cfg", "--dropfile", "/home/bbs/Node 3/door32.sys", "--node", "3"},
       "/home/bbs/Node 3/door32.sys",
       3,
       {},
       TelnetChoice::kByLine,
       CharsetChoice::kAsk,
       "DOOR.CFG --DROPFILE --NODE",
       false},
      {{"door.cfg", "--CONNECT", "2300", "/raw", "/UTF8"},
       {},
       {},
       2300,
       TelnetChoice::kOff,
       CharsetChoice::kUtf8,
       "DOOR.CFG --CONNECT /RAW /UTF8",
       false},
      {{"door.cfg", "/TELNET", "/CP437"},
       {},
       {},
       {},
       TelnetChoice::kOn,
       CharsetChoice::kCp437,
       "DOOR.CFG /TELNET /CP437",
       false},
      // The option names are the door's, never part of the configuration file name.
      {{"--node", "door.cfg"},
       {},
       {},
       {},
       TelnetChoice::kByLine,
       CharsetChoice::kAsk,
       "--NODE DOOR.CFG",
       false},
      {{"door.cfg", "--node"},
       {},
       {},
       {},
       TelnetChoice::kByLine,
       CharsetChoice::kAsk,
       "DOOR.CFG --NODE",
       true},
      {{"door.cfg", "--node", "0"},
       {},
       {},
       {},
       TelnetChoice::kByLine,
       CharsetChoice::kAsk,
       "DOOR.CFG --NODE",
       true},
      {{"door.cfg", "--node", "x1"},
       {},
       {},
       {},
       TelnetChoice::kByLine,
       CharsetChoice::kAsk,
       "DOOR.CFG --NODE",
       true},
      {{"door.cfg", "--connect", "70000"},
       {},
       {},
       {},
       TelnetChoice::kByLine,
       CharsetChoice::kAsk,
       "DOOR.CFG --CONNECT",
       true},
      {{"door.cfg", "--dropfile", ""},
       {},
       {},
       {},
       TelnetChoice::kByLine,
       CharsetChoice::kAsk,
       "DOOR.CFG --DROPFILE",
       true},
  };
  for (const auto& c : cases) {
    std::string what = c.tail;
    DoorOptions options = ParseDoorOptions(c.arguments);
    EXPECT_EQ(options.dropFile, c.dropFile) << what;
    EXPECT_EQ(options.node, c.node) << what;
    EXPECT_EQ(options.connectPort, c.connect) << what;
    EXPECT_EQ(options.telnet, c.telnet) << what;
    EXPECT_EQ(options.charset, c.charset) << what;
    EXPECT_EQ(options.problem.empty(), !c.problem) << what;
    EXPECT_EQ(CommandTailOfArguments(c.arguments), c.tail) << what;
  }
}

// "--console" is a flag of its own: it takes no value and selects no switch of the tail.
TEST(DoorOptions, ConsoleAsksForTheSysopsTerminal) {
  std::vector<std::string> arguments = {"door.cfg", "--connect", "2300", "--console"};
  DoorOptions options = ParseDoorOptions(arguments);
  EXPECT_TRUE(options.console);
  EXPECT_EQ(options.connectPort, 2300);
  EXPECT_TRUE(options.problem.empty());
  std::string tail = CommandTailOfArguments(arguments);
  EXPECT_FALSE(TailSelectsLocal(tail) || TailSelectsFossil(tail));
  EXPECT_EQ(TailIrq(tail, ""), 0);
  EXPECT_FALSE(ParseDoorOptions({"door.cfg", "--connect", "2300"}).console);
}

// A drop-file path holds the letters of the switches: they select nothing.
TEST(DoorOptions, ADropFilePathSelectsNoSwitch) {
  std::string tail =
      CommandTailOfArguments({"door.cfg", "--dropfile", "/usr/local/fd/door32.sys", "--node", "5"});
  EXPECT_FALSE(TailSelectsLocal(tail));
  EXPECT_FALSE(TailSelectsFossil(tail));
  EXPECT_EQ(TailIrq(tail, ""), 0);
  EXPECT_EQ(ArgumentWords("  a  b c "), (std::vector<std::string>{"a", "b", "c"}));
}

// "--dir" names the door directory as given; its letters select no switch, and LOCAL with it is
// still local play.
TEST(DoorOptions, TheDoorDirectoryIsAnOptionWithAValue) {
  std::vector<std::string> arguments = {"DOOR.CFG", "--dir", "/opt/Local/FD", "--node", "2"};
  DoorOptions options = ParseDoorOptions(arguments);
  EXPECT_EQ(options.directory, "/opt/Local/FD");
  EXPECT_TRUE(options.problem.empty());
  std::string tail = CommandTailOfArguments(arguments);
  EXPECT_EQ(tail, "DOOR.CFG --DIR --NODE");
  EXPECT_FALSE(TailSelectsLocal(tail));
  EXPECT_FALSE(TailSelectsFossil(tail));
  EXPECT_TRUE(TailSelectsLocal(CommandTailOfArguments({"LOCAL", "--dir", "/bbs/doors/kelvar"})));
  EXPECT_EQ(ParseDoorOptions({"DOOR.CFG", "--dir", ""}).problem, "--dir is given an empty path");
}

}  // namespace
