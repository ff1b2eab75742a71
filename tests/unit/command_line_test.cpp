#include "dropfile/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandLine, SwitchesAreLookedForOnlyAfterTheConfigurationFile) {
  const std::string irqVariable = "7";
  const struct {
    std::string tail;
    std::string config;
    std::string switches;
    bool local;
    bool fossil;
    int irq;
  } cases[] = {
      {"DOOR.CFG", "DOOR.CFG", "", false, false, 0},
      {"LOCAL", "LOCAL", "", true, false, 0},
      {"DOOR.CFG LOCAL", "DOOR.CFG", "LOCAL", true, false, 0},
      {"DOOR.CFG /FD", "DOOR.CFG", "/FD", false, true, 0},
      {"DOOR.CFG /5", "DOOR.CFG", "/5", false, false, 5},
      {"DOOR.CFG /10", "DOOR.CFG", "/10", false, false, 10},
      {"DOOR.CFG /5 /FD", "DOOR.CFG", "/5 /FD", false, true, 5},
      {"DOOR.CFG /%IRQ%", "DOOR.CFG", "/%IRQ%", false, false, 7},
      {"DOOR.CFG %IRQ%", "DOOR.CFG", "%IRQ%", false, false, 0},  // no "/" or "*": no irq
      {"DOOR.CFG *12", "DOOR.CFG", "*12", false, false, 0},      // first two characters "*1"
      {"DOOR.CFG 4*", "DOOR.CFG", "4*", false, false, 4},
      // Paths that contain the switches' letters select nothing.
      {"/USR/LOCAL/BBS/DOOR.CFG /FD", "/USR/LOCAL/BBS/DOOR.CFG", "/FD", false, true, 0},
      {"/HOME/FDOOR/DOOR.CFG", "/HOME/FDOOR/DOOR.CFG", "", false, false, 0},
      {"/BBS/NODE12/DOOR.CFG", "/BBS/NODE12/DOOR.CFG", "", false, false, 0},
      {"LOCALDOOR.CFG", "LOCALDOOR.CFG", "", false, false, 0},
      {"LOCAL /FD", "LOCAL", "/FD", true, true, 0},
      {"", "", "", false, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TailConfigFile(c.tail), c.config) << c.tail;
    EXPECT_EQ(TailSwitches(c.tail), c.switches) << c.tail;
    EXPECT_EQ(TailSelectsLocal(c.tail), c.local) << c.tail;
    EXPECT_EQ(TailSelectsFossil(c.tail), c.fossil) << c.tail;
    EXPECT_EQ(TailIrq(c.tail, irqVariable), c.irq) << c.tail;
  }
}

}  // namespace
