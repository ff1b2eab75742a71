#include "dropfile/configuration.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

GetEnvFunction EnvironmentOf(std::map<std::string, std::string> variables) {
  return [variables](const std::string& name) {
    auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
}

TEST(Configuration, TheFourLinesTrimmedAndThePathUpperCasedWithItsTokens) {
  ConfigurationRead read = ParseConfiguration(
      "  %pcbdrive%%PCBDIR%pcboard.sys  \r\n  Kelvar BBS \r\n Jane \r\n Doe \r\n",
      EnvironmentOf({{"PCBDRIVE", "c:"}, {"PCBDIR", "\\pcb\\"}}));
  ASSERT_FALSE(read.problem);
  // The token names are upper-cased with the path; their values go in as they are.
  EXPECT_EQ(read.config.dropFilePath, "c:\\pcb\\PCBOARD.SYS");
  EXPECT_EQ(read.config.bbsName, "Kelvar BBS");
  EXPECT_EQ(read.config.sysopFirstName, "Jane");
  EXPECT_EQ(read.config.sysopLastName, "Doe");
  EXPECT_FALSE(read.config.portLine);
  EXPECT_FALSE(read.config.nodeLine);
}

TEST(Configuration, EnvironmentTokensAreReplacedOnceEach) {
  GetEnvFunction env =
      EnvironmentOf({{"PCBDRIVE", "C:"}, {"PCBDIR", "\\PCB\\"}, {"WCNODEID", "n3"}});
  const struct {
    std::string path;
    std::string replaced;
  } cases[] = {
      {"%PCBDRIVE%%PCBDIR%PCBOARD.SYS", "C:\\PCB\\PCBOARD.SYS"},
      {"\\NODE%WCNODEID%\\DOOR.SYS", "\\NODEn3\\DOOR.SYS"},  // the value is not upper-cased
      {"\\BBS%PCBNODE%\\DOOR.SYS", "\\BBS\\DOOR.SYS"},       // an unset variable removes it
      {"%PCBDIR%X%PCBDIR%", "\\PCB\\X%PCBDIR%"},
      {"%PCBDIR", "%PCBDIR"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceEnvironmentTokens(c.path, env), c.replaced) << c.path;
}

// Lines 5 and 6 are there only when the file has them, as written; a Ctrl-Z ends the file.
TEST(Configuration, TheOptionalLinesAndTheEndOfTheText) {
  const struct {
    std::string bytes;
    std::optional<std::string> portLine;
    std::optional<std::string> nodeLine;
  } cases[] = {
      {"DOOR.SYS\r\nBBS\r\nJANE\r\nDOE\r\n 2 \r\n", " 2 ", std::nullopt},
      {"DOOR.SYS\nBBS\nJANE\nDOE\n2\n5\nmore\n", "2", "5"},
      {"DOOR.SYS\r\nBBS\r\nJANE\r\nDOE\r\n\x1a"
       "2\r\n5\r\n",
       std::nullopt, std::nullopt},
      {"DOOR.SYS\r\nBBS\r\nJANE\r\nDOE", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ConfigurationRead read = ParseConfiguration(c.bytes, EnvironmentOf({}));
    ASSERT_FALSE(read.problem);
    EXPECT_EQ(read.config.dropFilePath, "DOOR.SYS");
    EXPECT_EQ(read.config.sysopLastName, "DOE");
    EXPECT_EQ(read.config.portLine, c.portLine);
    EXPECT_EQ(read.config.nodeLine, c.nodeLine);
  }
}

TEST(Configuration, FewerThanFourLinesIsAReadError) {
  for (const char* bytes : {"", "DOOR.SYS\r\nBBS\r\nJANE\r\n",
                            "DOOR.SYS\r\nBBS\r\nJANE\r\n\x1a"
                            "DOE\r\n"}) {
    SCOPED_TRACE(bytes);
    ConfigurationRead read = ParseConfiguration(bytes, EnvironmentOf({}));
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(read.problem->errorNumber, 62);
  }
}

TEST(Configuration, GtuserPortAndNodeAreAtLeastOne) {
  const struct {
    std::optional<std::string> portLine;
    std::optional<std::string> nodeLine;
    const char* comPortName;
    int comPort;
    int node;
  } cases[] = {
      {" 2 ", "5", "2", 2, 5},
      {"0", "-3", "0", 1, 1},
      {"COM2", std::nullopt, "COM2", 1, 9},  // a line without a number gives 1
      {std::nullopt, std::nullopt, "FROM DROP FILE", 7, 9},
  };
  for (const auto& c : cases) {
    Configuration config;
    config.portLine = c.portLine;
    config.nodeLine = c.nodeLine;
    DoorContext ctx;
    ctx.comPortName = "FROM DROP FILE";
    ctx.comPort = 7;
    ctx.nodeNumber = 9;
    ApplyGtuserPortAndNode(config, ctx);
    EXPECT_EQ(ctx.comPortName, c.comPortName);
    EXPECT_EQ(ctx.comPort, c.comPort);
    EXPECT_EQ(ctx.nodeNumber, c.node);
  }
}

TEST(Configuration, TheEndOfTheDropFilePathChoosesTheReader) {
  const struct {
    std::string path;
    DropFileKind kind;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", DropFileKind::PcboardSys},
      {"C:\\PCB\\USERS.SYS", DropFileKind::UsersSys},
      {"/BBS/NODE1/DOOR.SYS", DropFileKind::DoorSys},
      {"CALLINFO.BBS", DropFileKind::CallinfoBbs},
      {"C:\\RA\\DORINFO1.DEF", DropFileKind::DorinfoDef},
      {"\\DORINFO\\A.B", DropFileKind::DorinfoDef},  // anywhere in the last 12 characters
      {"\\DORINFO\\AB.CD", DropFileKind::None},
      {"SFDOORS.DAT", DropFileKind::SfdoorsDat},
      {"USERINFO.DAT", DropFileKind::UserinfoDat},
      {"GTUSER.BBS", DropFileKind::GtuserBbs},
      {"TRIBBS.SYS", DropFileKind::TribbsSys},
      {"XPCBOARD.SYS", DropFileKind::PcboardSys},
      {"CBOARD.SYS", DropFileKind::None},
      {"DOOR.SYS.BAK", DropFileKind::None},
      {"door.sys", DropFileKind::None},  // the path is upper-cased before the test
      {"", DropFileKind::None},
  };
  for (const auto& c : cases) EXPECT_EQ(DropFileKindFor(c.path), c.kind) << c.path;
}

}  // namespace
