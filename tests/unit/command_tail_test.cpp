#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/command_line.h"

namespace {

TEST(CommandTail, ArgumentsJoinedUpperCasedWithoutLeadingBlanks) {
  const struct {
    std::vector<const char*> arguments;
    std::string tail;
  } cases[] = {
      {{"door.cfg", "/fd"}, "DOOR.CFG /FD"},
      {{"Local"}, "LOCAL"},
      {{"  door.cfg", "/5 "}, "DOOR.CFG /5 "},
      {{"", "door.cfg"}, "DOOR.CFG"},
      {{"a", "", "b"}, "A  B"},
      {{"c:\\bbs\\d\xe9j\xe0.cfg"}, "C:\\BBS\\D\xe9J\xe0.CFG"},  // bytes above 127 stay as they are
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandTailOf(static_cast<int>(c.arguments.size()), c.arguments.data()), c.tail);
    std::string joined;
    for (size_t i = 0; i < c.arguments.size(); ++i)
      joined += (i > 0 ? " " : "") + std::string(c.arguments[i]);
    EXPECT_EQ(CommandTailOf(joined), c.tail);
  }
}

}  // namespace
