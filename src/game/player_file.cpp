#include "game/player_file.h"

#include "bbs/door_context.h"
#include "game/clock_text.h"
#include "game/file_lock.h"
#include "game/game_state.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"

const char kPlayersFileName[] = "PLAYERS.DAT";
const char kPlayersMonthFileName[] = "PLAYERS.MON";

namespace {

constexpr int16_t kPlayersFileLabel = 40;
constexpr size_t kNameLength = 30;

// The caller's name as a stored record holds it: cut to the field, compared without case or
// surrounding blanks.
std::string CallerKey() {
  return Upper(Trim(door.fullName.substr(0, kNameLength)));
}

// The number of the caller's first record, 0 when there is none.
long FindSlot(const RecordFile& file, PlayerRecord& found) {
  std::string key = CallerKey();
  long count = file.Count();
  for (long n = 1; n <= count; ++n) {
    PlayerRecord record = DecodePlayerRecord(file.Read(n));
    if (Upper(Trim(record.name)) == key) {
      found = record;
      return n;
    }
  }
  return 0;
}

}  // namespace

std::string EncodePlayerRecord(const PlayerRecord& r) {
  return PadRight(r.name, 30) + PadRight(r.questionNumber, 3) + PadRight(r.spare1, 3) +
         PadRight(r.spare2, 3) + PadRight(r.spare3, 3) + PadRight(r.spare4, 3) +
         PadRight(r.score, 9) + PadRight(r.lastPlayed, 10);
}

PlayerRecord DecodePlayerRecord(std::string_view bytes) {
  std::string b(bytes.substr(0, kPlayerRecordLength));
  b.resize(kPlayerRecordLength, ' ');
  return {b.substr(0, 30), b.substr(30, 3), b.substr(33, 3), b.substr(36, 3),
          b.substr(39, 3), b.substr(42, 3), b.substr(45, 9), b.substr(54, 10)};
}

void FindPlayer() {
  errorLabel = kPlayersFileLabel;
  game.playerFound = "N";
  RecordFile file(kPlayersFileName, kPlayerRecordLength, RecordFile::Mode::ReadWrite);
  PlayerRecord record;
  long slot = FindSlot(file, record);
  if (slot != 0) {
    game.playerFound = "Y";
    game.storedName = record.name;
    game.currentQuestion = record.questionNumber;
    game.spare1 = record.spare1;
    game.spare2 = record.spare2;
    game.spare3 = record.spare3;
    game.spare4 = record.spare4;
    game.score = record.score;
    game.playerSlot = slot;
    return;
  }
  game.storedName = door.fullName;
  game.currentQuestion = "1";
  game.score = "0";
  game.spare1 = game.spare2 = game.spare3 = game.spare4 = "1";
  game.playerSlot = file.Count() + 1;
}

void SavePlayer() {
  errorLabel = kPlayersFileLabel;
  RecordFile file(kPlayersFileName, kPlayerRecordLength, RecordFile::Mode::ReadWrite);
  FileLock lock(file.Fd());
  PlayerRecord existing;
  long slot = FindSlot(file, existing);
  if (slot == 0) slot = file.Count() + 1;
  bool known = game.playerFound == "Y";

  PlayerRecord record;
  record.name = game.storedName;
  record.questionNumber = Decimal(ToInt16(game.currentQuestion));
  record.spare1 = known ? game.spare1 : "1";
  record.spare2 = known ? game.spare2 : "1";
  record.spare3 = known ? game.spare3 : "1";
  record.spare4 = known ? game.spare4 : "1";
  std::string score;
  for (char c : game.score)
    if (c != ' ') score += c;
  record.score = score;
  record.lastPlayed = DateText();
  file.Write(slot, EncodePlayerRecord(record));
  game.playerSlot = slot;
}

bool StoredScore(std::string& score) {
  errorLabel = kPlayersFileLabel;
  // Only a players file that is not there means no record; one that cannot be read fails.
  if (DosFileMissing(kPlayersFileName)) return false;
  RecordFile file(kPlayersFileName, kPlayerRecordLength, RecordFile::Mode::Read);
  PlayerRecord record;
  if (FindSlot(file, record) == 0) return false;
  score = record.score;
  return true;
}
