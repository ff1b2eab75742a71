/*
 * Checks the players file: fixed-width text records, the search for the caller by name, and the
 * save that follows. FindPlayer reads door.ctx.fullName and fills trivia.state with the slot and
 * the stored values; a test then changes the state, and SavePlayer writes it out. FindPlayer
 * therefore has to run before SavePlayer, while StoredScore looks the caller up without either.
 */
#include "game/player_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/process_end.h"
#include "core/text_helpers.h"
#include "game/trivia.h"
#include "support/door_test.h"

namespace {

std::string Record(const std::string& name, const std::string& question, const std::string& score,
                   const std::string& spare = "1") {
  // All four spares get the same value, and the date differs from the test clock's, so a saved
  // record can be told from an untouched one.
  return EncodePlayerRecord({name, question, spare, spare, spare, spare, score, "11-30-1994"});
}

class PlayerFileTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // SavePlayer stamps the record with the current date, so the clock is fixed to make 12-21-1994
    // predictable.
    machine.SetNow(1994, 12, 21, 10, 11, 12);
  }
  Trivia trivia{door};
  std::vector<PlayerRecord> Records() {
    std::string bytes = ReadFile("PLAYERS.DAT");
    std::vector<PlayerRecord> records;
    // Steps by whole records and stops before a partial one at the end.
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
  // The fields are 30 characters for the name, 3 each for the question number and the four spares,
  // 9 for the score and 10 for the date, 64 in all. The ten-digit score loses its last digit, and
  // decoding keeps the padding blanks.
  EXPECT_EQ(bytes, std::string("Ann Smith") + std::string(21, ' ') + "12 1  2  3  4  123456789" +
                       "12-21-1994");
  PlayerRecord decoded = DecodePlayerRecord(bytes);
  EXPECT_EQ(decoded.name, "Ann Smith" + std::string(21, ' '));
  EXPECT_EQ(decoded.score, "123456789");
  EXPECT_EQ(decoded.spare4, "4  ");
}

// Blanks around the name and its case do not count, and the first match wins: slot 2, counted from
// 1, not the later ANN SMITH. The save keeps the stored spelling and the spares, and leaves the
// other records alone.
TEST_F(PlayerFileTest, FindsTheCallerWithoutRegardToCaseOrBlanks) {
  WriteFile("PLAYERS.DAT", Record("Bob Lee", "4", "40") + Record("Ann Smith", "12", "300", "7") +
                               Record("ANN SMITH", "99", "999"));
  door.ctx.fullName = "  ann smith ";
  trivia.FindPlayer();
  EXPECT_TRUE(trivia.state.playerFound);
  EXPECT_EQ(trivia.state.playerSlot, 2);
  EXPECT_EQ(trivia.state.storedName, "Ann Smith" + std::string(21, ' '));
  EXPECT_EQ(trivia.state.currentQuestion, 12);
  EXPECT_EQ(trivia.state.score, 300);
  EXPECT_EQ(trivia.state.spare1, "7  ");

  trivia.state.currentQuestion = 13;
  trivia.state.score = 310;
  trivia.SavePlayer();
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
  door.ctx.fullName = "Cy Young";
  trivia.FindPlayer();
  EXPECT_FALSE(trivia.state.playerFound);
  // A new player's slot is the one after the last record, here 1 + 1.
  EXPECT_EQ(trivia.state.playerSlot, 2);
  EXPECT_EQ(trivia.state.currentQuestion, 1);
  EXPECT_EQ(trivia.state.score, 0);
  trivia.state.currentQuestion = 5;
  trivia.state.score = 20;
  trivia.SavePlayer();
  ASSERT_EQ(Records().size(), 2u);
  // The first 54 bytes are everything before the date, so the helper's own date is cut off and the
  // clock's put in its place.
  EXPECT_EQ(EncodePlayerRecord(Records()[1]),
            Record("Cy Young", "5", "20").substr(0, 54) + "12-21-1994");

  trivia.FindPlayer();
  EXPECT_TRUE(trivia.state.playerFound);
  EXPECT_EQ(trivia.state.currentQuestion, 5);
}

// The name has 38 characters but its field holds 30. Unless the search cuts the caller's name the
// same way, it never matches and each visit adds another record.
TEST_F(PlayerFileTest, LongNameIsFoundAgainByItsFirstThirtyCharacters) {
  door.ctx.fullName = "Bartholomew Fitzgerald-Worthington III";
  for (int visit = 0; visit < 3; ++visit) {
    trivia.FindPlayer();
    trivia.state.score = 10 * visit;
    trivia.SavePlayer();
  }
  std::vector<PlayerRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Bartholomew Fitzgerald-Worthin");
  EXPECT_EQ(records[0].score, "20       ");
}

// With no players yet, FindPlayer settles on slot 1, which the other node's record then takes.
// SavePlayer has to look again, or it would overwrite Dee Dee.
TEST_F(PlayerFileTest, SavingNewPlayerFindsTheSlotAgain) {
  door.ctx.fullName = "Cy Young";
  trivia.FindPlayer();
  // Another node appends its new player meanwhile.
  WriteFile("PLAYERS.DAT", Record("Dee Dee", "3", "20"));
  trivia.state.score = 10;
  trivia.SavePlayer();
  std::vector<PlayerRecord> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name.substr(0, 7), "Dee Dee");
  EXPECT_EQ(records[1].name.substr(0, 8), "Cy Young");
}

// A damaged record is used as read: its numbers count as their leading number (0 when there is
// none), and the next save writes them back as numbers.
TEST_F(PlayerFileTest, DamagedNumbersCountAsTheirLeadingNumber) {
  WriteFile("PLAYERS.DAT", Record("Ann Smith", "x", "12abc"));
  door.ctx.fullName = "Ann Smith";
  trivia.FindPlayer();
  // The 0 stays as read; the question lookup later falls back to question 1.
  EXPECT_EQ(trivia.state.currentQuestion, 0);
  EXPECT_EQ(trivia.state.score, 12);
  trivia.SavePlayer();
  EXPECT_EQ(Records()[0].questionNumber, "0  ");
  EXPECT_EQ(Records()[0].score, PadRight("12", 9));
}

TEST_F(PlayerFileTest, StoredScore) {
  door.ctx.fullName = "Ann Smith";
  // No score is told apart from a score of 0, and asking for it must not create the file.
  EXPECT_EQ(trivia.StoredScore(), std::nullopt);
  EXPECT_FALSE(Exists("PLAYERS.DAT"));
  WriteFile("PLAYERS.DAT", Record("ANN SMITH", "3", "70"));
  EXPECT_EQ(trivia.StoredScore(), 70);
  door.ctx.fullName = "Bob";
  EXPECT_EQ(trivia.StoredScore(), std::nullopt);

  // A players file that is there but cannot be read is not taken for a missing one.
  std::filesystem::remove(dir + "/PLAYERS.DAT");
  std::filesystem::create_directory(dir + "/PLAYERS.DAT");
  try {
    trivia.StoredScore();
    // Reached only when StoredScore throws nothing.
    ADD_FAILURE() << "a directory in the players file's place was read as no file";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, 75);
  }
}
