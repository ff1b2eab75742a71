#include "platform/command_interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/door_test.h"

namespace fs = std::filesystem;

namespace {

const std::string kCopied = "        1 file(s) copied";
const std::string kNotCopied = "\r\n        0 file(s) copied";

using CommandInterpreter = DoorTest;

TEST_F(CommandInterpreter, CopyIntoADirectoryOrOntoAFile) {
  fs::create_directories(dir + "/Bull/Old");
  WriteFile("QUIZMO1G.BLT", "ansi bulletin");
  WriteFile("Bull/Old/quizmo1g.blt", "last month");

  const struct {
    std::string destination;
    std::string written;  // where the copy lands
  } cases[] = {
      {"bull", "Bull/QUIZMO1G.BLT"},          {"BULL\\", "Bull/QUIZMO1G.BLT"},
      {"bull\\old", "Bull/Old/quizmo1g.blt"},  // replaces the file of the same name in any case
      {" bull\\NEWS.TXT ", "Bull/NEWS.TXT"},  {"bull\\news.txt", "Bull/NEWS.TXT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandCopy("QUIZMO1G.BLT", c.destination), kCopied) << c.destination;
    EXPECT_EQ(ReadFile(c.written), "ansi bulletin") << c.destination;
  }
  EXPECT_FALSE(Exists("Bull/Old/QUIZMO1G.BLT"));
}

TEST_F(CommandInterpreter, CopyRefusals) {
  WriteFile("QUIZMO1G.BLT", "ansi bulletin");
  const struct {
    std::string source;
    std::string destination;
    std::string printed;
  } cases[] = {
      {"QUIZMO1G.BLT", "", "File cannot be copied onto itself" + kNotCopied},
      {"QUIZMO1G.BLT", "   ", "File cannot be copied onto itself" + kNotCopied},
      {"QUIZMO1G.BLT", "quizmo1g.blt", "File cannot be copied onto itself" + kNotCopied},
      {"QUIZMO1G.BLT", ".", "File cannot be copied onto itself" + kNotCopied},
      {"QUIZMO1.BLT", "X.BLT", "File not found - QUIZMO1.BLT" + kNotCopied},
      {"QUIZMO1G.BLT", "nodir\\X.BLT", "Path not found" + kNotCopied},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommandCopy(c.source, c.destination), c.printed) << c.destination;
  EXPECT_EQ(ReadFile("QUIZMO1G.BLT"), "ansi bulletin");
  EXPECT_FALSE(Exists("X.BLT"));
}

TEST_F(CommandInterpreter, DeleteRemovesTheFileInAnyCaseAndAMissingFileIsNoError) {
  WriteFile("PLAYERS.DAT", "records");
  EXPECT_EQ(CommandDelete("players.dat"), "");
  EXPECT_FALSE(Exists("PLAYERS.DAT"));
  EXPECT_EQ(CommandDelete("players.dat"), "");
  fs::create_directory(dir + "/PLAYERS.DAT");
  EXPECT_EQ(CommandDelete("players.dat"), "Access denied");
  EXPECT_TRUE(Exists("PLAYERS.DAT"));
}

}  // namespace
