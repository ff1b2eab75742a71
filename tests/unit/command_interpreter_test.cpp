#include "os/command_interpreter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

const std::string kCopied = "        1 file(s) copied";
const std::string kNotCopied = "\r\n        0 file(s) copied";

// An empty door directory (removed afterwards) and the file system on it.
class CommandInterpreter : public ::testing::Test {
 protected:
  ~CommandInterpreter() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(fs::path(dir) / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(fs::path(dir) / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return fs::exists(fs::path(dir) / name); }

  std::string dir = MakeTemporaryDirectory();  // the door directory
  DosFileSystem files{dir, DriveRoots{}};
};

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
    EXPECT_EQ(CommandCopy(files, "QUIZMO1G.BLT", c.destination).printed, kCopied) << c.destination;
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
    EXPECT_EQ(CommandCopy(files, c.source, c.destination).printed, c.printed) << c.destination;
  EXPECT_EQ(ReadFile("QUIZMO1G.BLT"), "ansi bulletin");
  EXPECT_FALSE(Exists("X.BLT"));
}

TEST_F(CommandInterpreter, DeleteRemovesTheFileInAnyCaseAndAMissingFileIsNoError) {
  WriteFile("PLAYERS.DAT", "records");
  EXPECT_EQ(CommandDelete(files, "players.dat"), "");
  EXPECT_FALSE(Exists("PLAYERS.DAT"));
  EXPECT_EQ(CommandDelete(files, "players.dat"), "");
  fs::create_directory(dir + "/PLAYERS.DAT");
  EXPECT_EQ(CommandDelete(files, "players.dat"), "Access denied");
  EXPECT_TRUE(Exists("PLAYERS.DAT"));
}

}  // namespace
