#include "game/top_ten.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/process_end.h"
#include "game/trivia.h"
#include "os/dos_files.h"
#include "support/door_test.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A data file from entry lines "score,name" (position 1 first).
std::string DataFile(const std::vector<std::string>& entries,
                     const std::string& bulletin = "QUIZMO1.BLT") {
  std::string text = bulletin + "\r\n";
  for (const std::string& entry : entries) text += entry + "\r\n";
  for (size_t i = entries.size(); i < 10; ++i) text += "0,NO NAME\r\n";
  return text;
}

std::vector<std::string> Entries(const std::string& data) {
  std::vector<std::string> lines;
  std::istringstream in(data);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) lines.push_back(line.substr(0, line.size() - 1));
  return lines;
}

class TopTenTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.identity.title = "KELVAR TRIVIA ";
    door.identity.shortName = "QUIZMO1";
    machine.SetNow(1994, 12, 21, 10, 11, 12);
  }
  Trivia trivia{door};
};

}  // namespace

TEST(AnsiBulletinName, InsertsGBeforeTheExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"QUIZMO1.BLT", "QUIZMO1G.BLT"},
      {"TOPSCORE.BLT", "TOPSCORG.BLT"},
      {"BLT12", "BLT12G"},
      {"BULLETIN", "BULLETIG"},
      {"LONGERNAME", "LONGERNG"},
      {"A.B", "AG.B"},
      {"C:\\PCB\\GEN\\TOP.BLT", "C:\\PCB\\GEN\\TOPG.BLT"},
      {"C:\\PCB.DIR\\TOP", "C:\\PCB.DIR\\TOPG"},
      {"gen.d/QUIZMO1.BLT", "gen.d/QUIZMO1G.BLT"},
      {"/bbs/gen.d/TOPSCORE.BLT", "/bbs/gen.d/TOPSCORG.BLT"},
      {"BBS\\GEN.D/TOP", "BBS\\GEN.D/TOPG"},
      {"BBS/GEN.D\\TOP", "BBS/GEN.D\\TOPG"},
  };
  for (const auto& [plain, ansi] : cases) EXPECT_EQ(AnsiBulletinName(plain), ansi) << plain;
}

TEST_F(TopTenTest, BulletinsAndDataFileMatchTheGoldenFiles) {
  WriteFile("QUIZMO1.BUL", DataFile({"500,Ann Smith", "250,Bob O'Neil", "250,Dot, the Champion",
                                     "-20,Minus Man"}));
  door.ctx.fullName = "JOHN SMITH III";
  trivia.UpdateTopTen(120);
  EXPECT_EQ(ReadFile("QUIZMO1.BLT"), Slurp(FixturePath("topten/plain.golden")));
  EXPECT_EQ(ReadFile("QUIZMO1G.BLT"), Slurp(FixturePath("topten/ansi.golden")));
  EXPECT_EQ(ReadFile("QUIZMO1.BUL"), Slurp(FixturePath("topten/data.golden")));
  EXPECT_EQ(trivia.LoadTopTen().bulletin, "QUIZMO1.BLT");
}

TEST_F(TopTenTest, ScoresEnterAndMoveAsTheRulesSay) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string caller;
    int32_t score;
    std::vector<std::string> expectedTop;  // the first entries afterwards
  };
  const std::vector<std::string> full = {"90,A", "80,B", "70,C", "60,D", "50,E",
                                         "40,F", "30,G", "20,H", "10,I", "5,J"};
  const Case cases[] = {
      {"an equal score does not enter",
       full,
       "NEW CALLER",
       5,
       {" 90 ,A", " 80 ,B", " 70 ,C", " 60 ,D", " 50 ,E", " 40 ,F", " 30 ,G", " 20 ,H", " 10 ,I",
        " 5 ,J"}},
      {"a higher score replaces position 10 and rises past lower ones",
       full,
       "new caller",
       45,
       {" 90 ,A", " 80 ,B", " 70 ,C", " 60 ,D", " 50 ,E", " 45 ,New Caller", " 40 ,F"}},
      {"a lower score replaces the caller's own entry",
       {"900,X", "800,Y", "500,Pat Doe", "300,Z"},
       "PAT DOE",
       100,
       {" 900 ,X", " 800 ,Y", " 300 ,Z", " 100 ,Pat Doe", " 0 ,NO NAME"}},
      {"the default entries take part", {}, "FIRST", 10, {" 10 ,First", " 0 ,NO NAME"}},
      {"an older entry stays above a newer equal one",
       {"50,Old"},
       "NEW",
       50,
       {" 50 ,Old", " 50 ,New", " 0 ,NO NAME"}},
      {"a name with a comma survives whole",
       {"70,Smith, John", "20,Lee"},
       "SMITH, JOHN",
       80,
       {" 80 ,Smith, John", " 20 ,Lee"}},
      {"a line without a comma is an empty entry",
       {"70,A", "garbage"},
       "B",
       1,
       {" 70 ,A", " 1 ,B", " 0 ,", " 0 ,NO NAME"}},
  };
  for (const Case& c : cases) {
    WriteFile("QUIZMO1.BUL", DataFile(c.before));
    door.ctx.fullName = c.caller;
    trivia.UpdateTopTen(c.score);
    std::vector<std::string> after = Entries(ReadFile("QUIZMO1.BUL"));
    ASSERT_EQ(after.size(), 10u) << c.what;
    for (size_t i = 0; i < c.expectedTop.size(); ++i)
      EXPECT_EQ(after[i], c.expectedTop[i]) << c.what << ", position " << i + 1;
  }
}

TEST_F(TopTenTest, DamagedOrMissingDataFileStartsAnEmptyList) {
  for (const char* damaged : {"", "QUIZ\r\n"}) {
    std::filesystem::remove(dir + "/QUIZMO1.BUL");
    if (*damaged != '\0') WriteFile("QUIZMO1.BUL", damaged);
    TopTenList list = trivia.LoadTopTen();
    EXPECT_EQ(ReadFile("QUIZMO1.BUL"), DataFile({})) << damaged;
    EXPECT_EQ(list.table[0].name, "NO NAME");
    EXPECT_EQ(list.bulletin, "QUIZMO1.BLT");
  }
}

TEST_F(TopTenTest, ShortDataFileKeepsItsEntriesAndIsWrittenWholeAgain) {
  WriteFile("QUIZMO1.BUL", "QUIZMO1.BLT\r\n 500 ,Ann Smith\r\n");
  TopTenTable table = trivia.LoadTopTen().table;
  EXPECT_EQ(table[0].score, 500);
  EXPECT_EQ(table[0].name, "Ann Smith");
  EXPECT_EQ(table[1].score, 0);
  EXPECT_EQ(table[1].name, "");
  door.ctx.fullName = "BOB JONES";
  trivia.UpdateTopTen(20);
  TextFileReader data(door.files.Path("QUIZMO1.BUL"));
  std::vector<std::string> lines;
  for (std::string line; data.TryReadLine(line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], " 500 ,Ann Smith");
  EXPECT_EQ(lines[2], " 20 ,Bob Jones");
}

TEST_F(TopTenTest, BulletinsInAnotherDirectory) {
  std::filesystem::create_directory(dir + "/gen");
  std::filesystem::create_directory(dir + "/gen.d");
  const struct {
    std::string named;  // line 1 of the data file
    std::string plain, ansi;
  } cases[] = {
      {"GEN\\TOPSCORE.BLT", "gen/TOPSCORE.BLT", "gen/TOPSCORG.BLT"},
      {"gen.d/QUIZMO1.BLT", "gen.d/QUIZMO1.BLT", "gen.d/QUIZMO1G.BLT"},
  };
  for (const auto& c : cases) {
    WriteFile("QUIZMO1.BUL", DataFile({}, c.named));
    door.ctx.fullName = "A";
    trivia.UpdateTopTen(10);
    EXPECT_NE(ReadFile(c.plain).find(" 1. A"), std::string::npos) << c.named;
    EXPECT_NE(ReadFile(c.ansi).find(" 1. A"), std::string::npos) << c.named;
    EXPECT_EQ(ReadFile("QUIZMO1.BUL").substr(0, c.named.size() + 2), c.named + "\r\n");
  }
}

// Any of the three files that cannot be written leaves all three as they were.
TEST_F(TopTenTest, AFailureAtOneFileChangesNone) {
  struct Case {
    const char* what;
    std::string plain;
    std::string inTheWay;  // a directory where a file should go
    int error;
  };
  const Case cases[] = {
      {"the plain bulletin's directory is missing", "NOSUCHDIR\\QUIZMO1.BLT", "", 53},
      {"a directory stands where the ANSI bulletin goes", "QUIZMO1.BLT", "QUIZMO1G.BLT", 75},
  };
  for (const Case& c : cases) {
    const std::string data = DataFile({"50,Old Timer"}, c.plain);
    WriteFile("QUIZMO1.BUL", data);
    WriteFile("QUIZMO1.BLT", "old plain\r\n");
    if (!c.inTheWay.empty()) std::filesystem::create_directory(dir + "/" + c.inTheWay);
    door.ctx.fullName = "NEW CALLER";
    int error = 0;
    try {
      trivia.UpdateTopTen(100);
    } catch (const DosError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(ReadFile("QUIZMO1.BUL"), data) << c.what;
    EXPECT_EQ(ReadFile("QUIZMO1.BLT"), "old plain\r\n") << c.what;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
      EXPECT_NE(entry.path().filename().string()[0], '.') << c.what << ": " << entry.path();
    if (!c.inTheWay.empty()) std::filesystem::remove(dir + "/" + c.inTheWay);
  }
}

TEST_F(TopTenTest, ALinkedBulletinStaysALink) {
  std::filesystem::create_directories(dir + "/bbs/gen");
  WriteFile("bbs/gen/BLT7", "old bulletin\r\n");
  std::filesystem::create_symlink("bbs/gen/BLT7", dir + "/QUIZMO1.BLT");
  WriteFile("QUIZMO1.BUL", DataFile({}));
  door.ctx.fullName = "A";
  trivia.UpdateTopTen(10);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/QUIZMO1.BLT"));
  EXPECT_NE(ReadFile("bbs/gen/BLT7").find(" 1. A"), std::string::npos);
}

TEST_F(TopTenTest, LongNamesPushThePlainScoreToTheNextLine) {
  std::string name42(42, 'x');
  std::string name45(45, 'y');
  WriteFile("QUIZMO1.BUL", DataFile({"30," + name42, "20," + name45}));
  door.ctx.fullName = "A";
  trivia.UpdateTopTen(0);
  std::string plain = ReadFile("QUIZMO1.BLT");
  std::string fits = std::string(10, ' ') + " 1. " + name42 + "        30\r\n";
  std::string pushed =
      std::string(10, ' ') + " 2. " + name45 + "\r\n" + std::string(56, ' ') + "        20\r\n";
  EXPECT_NE(plain.find(fits), std::string::npos);
  EXPECT_NE(plain.find(pushed), std::string::npos);
  EXPECT_NE(ReadFile("QUIZMO1G.BLT").find(" 2. " + name45 + "\x1b[1;36;40m\x1b[0C        20"),
            std::string::npos);
}
