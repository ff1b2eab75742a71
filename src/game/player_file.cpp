#include "game/player_file.h"

#include "core/text_helpers.h"
#include "dropfile/door_context.h"
#include "game/clock_text.h"
#include "game/game_steps.h"
#include "game/trivia.h"
#include "os/dos_files.h"
#include "os/file_lock.h"

namespace {

constexpr size_t kNameLength = 30;

// The caller's name as a stored record holds it: cut to the field, compared without case or
// surrounding blanks.
std::string CallerKey(const DoorContext& caller) {
  return Upper(Trim(caller.fullName.substr(0, kNameLength)));
}

// The number of the caller's first record, 0 when there is none.
long FindSlot(const DoorContext& caller, const RecordFile& file, PlayerRecord& found) {
  std::string key = CallerKey(caller);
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

void Trivia::FindPlayer() {
  door.errorTrap.label = GameLabel::kPlayersFile;
  state.playerFound = false;
  RecordFile file(door.files.Path(kPlayersFileName), kPlayerRecordLength,
                  RecordFile::Mode::ReadWrite);
  PlayerRecord record;
  long slot = FindSlot(door.ctx, file, record);
  state.scoreLoaded = true;
  if (slot != 0) {
    state.playerFound = true;
    state.storedName = record.name;
    state.currentQuestion = ToInt16(record.questionNumber);
    state.spare1 = record.spare1;
    state.spare2 = record.spare2;
    state.spare3 = record.spare3;
    state.spare4 = record.spare4;
    state.score = ToInt32(record.score);
    state.playerSlot = slot;
    return;
  }
  state.storedName = door.ctx.fullName;
  state.currentQuestion = 1;
  state.score = 0;
  state.spare1 = state.spare2 = state.spare3 = state.spare4 = "1";
  state.playerSlot = file.Count() + 1;
}

void Trivia::SavePlayer() {
  door.errorTrap.label = GameLabel::kPlayersFile;
  RecordFile file(door.files.Path(kPlayersFileName), kPlayerRecordLength,
                  RecordFile::Mode::ReadWrite);
  FileLock lock(file.Fd(), door.LockPause());
  PlayerRecord existing;
  long slot = FindSlot(door.ctx, file, existing);
  if (slot == 0) slot = file.Count() + 1;

  PlayerRecord record;
  record.name = state.storedName;
  record.questionNumber = Decimal(state.currentQuestion);
  record.spare1 = state.playerFound ? state.spare1 : "1";
  record.spare2 = state.playerFound ? state.spare2 : "1";
  record.spare3 = state.playerFound ? state.spare3 : "1";
  record.spare4 = state.playerFound ? state.spare4 : "1";
  record.score = Decimal(state.score);
  record.lastPlayed = DateText(door.machine.Now());
  file.Write(slot, EncodePlayerRecord(record));
  state.playerSlot = slot;
}

std::optional<int32_t> Trivia::StoredScore() {
  door.errorTrap.label = GameLabel::kPlayersFile;
  std::string path = door.files.Path(kPlayersFileName);
  // Only a players file that is not there means no record; one that cannot be read fails.
  if (FileMissing(path)) return std::nullopt;
  RecordFile file(path, kPlayerRecordLength, RecordFile::Mode::Read);
  PlayerRecord record;
  if (FindSlot(door.ctx, file, record) == 0) return std::nullopt;
  return ToInt32(record.score);
}
