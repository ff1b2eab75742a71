/*
 * Checks how SplitDosName turns a DOS path into a root, a list of components and a
 * trailing-separator flag, using one table of names against one set of drive roots.
 */
#include "core/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DosNamesTest, DriveSeparatorsAndComponents) {
  DriveRoots drives;
  // Roots are indexed by distance from 'A', so C is slot 2 and D slot 3. Q stays unset, which its
  // row needs to get "/".
  drives['C' - 'A'] = "/srv/bbs";
  drives['D' - 'A'] = "files";
  const struct {
    std::string dosName;
    // Empty when the name has neither a drive nor a leading separator.
    std::string root;
    std::vector<std::string> components;
    bool trailingSeparator;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "/srv/bbs", {"PCB", "PCBOARD.SYS"}, false},
      {"c:door.sys", "/srv/bbs", {"door.sys"}, false},
      {"d:/a", "files", {"a"}, false},   // a relative root, for the file system to place
      {"Q:\\TMP", "/", {"TMP"}, false},  // an unset drive
      {"C:", "/srv/bbs", {}, false},
      {"\\HOME/bbs\\", "/", {"HOME", "bbs"}, true},
      {"a\\\\b//c\\", "", {"a", "b", "c"}, true},
      {"..\\up\\.", "", {"..", "up", "."}, false},
      {"1:\\x", "", {"1:", "x"}, false},  // no drive letter
      {"", "", {}, false},
  };
  for (const auto& c : cases) {
    DosName name = SplitDosName(c.dosName, drives);
    EXPECT_EQ(name.root, c.root) << c.dosName;
    EXPECT_EQ(name.components, c.components) << c.dosName;
    EXPECT_EQ(name.trailingSeparator, c.trailingSeparator) << c.dosName;
  }
}

}  // namespace
