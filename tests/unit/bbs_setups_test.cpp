// The entries kelvar --init --bbs prints: WWIV's command line within ChainEdit's 79 characters
// for a door under /opt/wwiv, and a warning when a longer path cannot fit.
#include "app/bbs_setups.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string FilenameLine(const std::string& entry) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("    Filename       ", 0) == 0) return line.substr(19);
  return "";
}

TEST(BbsSetups, WwivsCommandLineFitsChainEditWithTheDoorUnderOptWwiv) {
  std::optional<BbsSetup> wwiv = FindBbsSetup("WWIV");
  ASSERT_TRUE(wwiv);
  std::string entry = BbsEntry(*wwiv, "/usr/bin/kelvar", "/opt/wwiv/doors/kelvar");
  std::string line = FilenameLine(entry);
  EXPECT_EQ(line, "/usr/bin/kelvar DOOR.CFG --dir /opt/wwiv/doors/kelvar --dropfile %E --node %N");
  EXPECT_LE(line.size(), kWwivCommandLineLimit);
  EXPECT_EQ(entry.find("ChainEdit keeps"), std::string::npos) << entry;

  std::string longer = BbsEntry(*wwiv, "/usr/bin/kelvar", "/home/sysop/bbs/wwiv/doors/kelvar");
  EXPECT_NE(longer.find("That line is 88 characters: ChainEdit keeps 79."), std::string::npos)
      << longer;
}

}  // namespace
