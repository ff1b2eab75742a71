#include "game/player_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs/door_context.h"
#include "game/game_state.h"
#include "platform/process_end.h"
#include "support/door_test.h"

namespace {

std::string Record(const std::string& name, const std::string& question, const std::string& score,
                   const std::string& spare = "1") {
  return EncodePlayerRecord({name, question, spare, spare, spare, spare, score, "11-30-1994"});
}

class PlayerFileTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    machine.SetNow(1994, 12, 21, 10, 11, 12);
  }
  std::vector<PlayerRecord> Records() {
    std::string bytes = ReadFile("PLAYERS.DAT");
    std::vector<PlayerRecord> records;
    for (size_t at = 0; at + kPlayerRecordLength <= bytes.size(); at += kPlayerRecordLength)
      records.push_back(
          DecodePlayerRecord(std::string_view(bytes).substr(at, kPlayerRecordLength)));
    return records;
  }
};

}  // namespace

TEST(PlayerRecord, FieldsLieAtTheirOffsets) {
  std::string bytes =
      EncodePlayerRecord({"Ann Smith", "12", "1", "2", "3", "4", "1234567890", "12-21-1994"});
  EXPECT_EQ(bytes, std::string("Ann Smith") + std::string(21, ' ') + "12 1  2  3  4  123456789" +
                       "12-21-1994");
  PlayerRecord decoded = DecodePlayerRecord(bytes);
  EXPECT_EQ(decoded.name, "Ann Smith" + std::string(21, ' '));
  EXPECT_EQ(decoded.score, "123456789");
  EXPECT_EQ(decoded.spare4, "4  ");
}

TEST_F(PlayerFileTest, FindsTheCallerWithoutRegardToCaseOrBlanks) {
  WriteFile("PLAYERS.DAT", Record("Bob Lee", "4", "40") + Record("Ann Smith", "12", "300", "7") +
                               Record("ANN SMITH", "99", "999"));
  door.fullName = "  ann smith ";
  FindPlayer();
  EXPECT_EQ(game.playerFound, "Y");
  EXPECT_EQ(game.playerSlot, 2);
  EXPECT_EQ(game.storedName, "Ann Smith" + std::string(21, ' '));
  EXPECT_EQ(game.currentQuestion, "12 ");
  EXPECT_EQ(game.score, "300      ");
  EXPECT_EQ(game.spare1, "7  ");

  game.currentQuestion = "13";
  game.score = "310";
  SavePlayer();
  std::vector<PlayerRecord> records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].name, "Ann Smith" + std::string(21, ' '));
  EXPECT_EQ(records[1].questionNumber, "13 ");
  EXPECT_EQ(records[1].score, "310      ");
  EXPECT_EQ(records[1].spare3, "7  ");
  EXPECT_EQ(records[1].lastPlayed, "12-21-1994");
  EXPECT_EQ(records[2].score, "999      ");
}

TEST_F(PlayerFileTest, NewPlayerIsAppendedWithSparesOfOne) {
  WriteFile("PLAYERS.DAT", Record("Bob Lee", "4", "40"));
  door.fullName = "Cy Young";
  FindPlayer();
  EXPECT_EQ(game.playerFound, "N");
  EXPECT_EQ(game.playerSlot, 2);
  EXPECT_EQ(game.currentQuestion, "1");
  EXPECT_EQ(game.score, "0");
  game.currentQuestion = " 5";
  game.score = "20";
  SavePlayer();
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(EncodePlayerRecord(Records()[1]),
            Record("Cy Young", "5", "20").substr(0, 54) + "12-21-1994");

  FindPlayer();
  EXPECT_EQ(game.playerFound, "Y");
  EXPECT_EQ(game.currentQuestion, "5  ");
}

TEST_F(PlayerFileTest, LongNameIsFoundAgainByItsFirstThirtyCharacters) {
  door.fullName = "Bartholomew Fitzgerald-Worthington III";
  for (int visit = 0; visit < 3; ++visit) {
    FindPlayer();
    game.score = std::to_string(10 * visit);
    SavePlayer();
  }
  std::vector<PlayerRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Bartholomew Fitzgerald-Worthin");
  EXPECT_EQ(records[0].score, "20       ");
}

TEST_F(PlayerFileTest, SavingNewPlayerFindsTheSlotAgain) {
  door.fullName = "Cy Young";
  FindPlayer();
  // Another node appends its new player meanwhile.
  WriteFile("PLAYERS.DAT", Record("Dee Dee", "3", "20"));
  game.score = "10";
  SavePlayer();
  std::vector<PlayerRecord> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name.substr(0, 7), "Dee Dee");
  EXPECT_EQ(records[1].name.substr(0, 8), "Cy Young");
}

TEST_F(PlayerFileTest, StoredScore) {
  std::string score;
  door.fullName = "Ann Smith";
  EXPECT_FALSE(StoredScore(score));
  EXPECT_FALSE(Exists("PLAYERS.DAT"));
  WriteFile("PLAYERS.DAT", Record("ANN SMITH", "3", "70"));
  EXPECT_TRUE(StoredScore(score));
  EXPECT_EQ(score, "70       ");
  door.fullName = "Bob";
  EXPECT_FALSE(StoredScore(score));

  // A players file that is there but cannot be read is not taken for a missing one.
  std::filesystem::remove(dir + "/PLAYERS.DAT");
  std::filesystem::create_directory(dir + "/PLAYERS.DAT");
  try {
    StoredScore(score);
    ADD_FAILURE() << "a directory in the players file's place was read as no file";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, 75);
  }
}
