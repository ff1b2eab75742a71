// Any bytes as PLAYERS.DAT, with the caller's name and the game's question and score at the front.
// The caller is looked up, plays, and is saved; the save must change the caller's one record and
// nothing else, and a second look-up must find what was saved.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text_helpers.h"
#include "fuzz_support.h"
#include "game/player_file.h"
#include "game/trivia.h"
#include "os/dos_files.h"

namespace {

// The slot is the caller's 1-based record number, and before and after are the whole file's bytes
// around the save.
void CheckSaved(const GameState& state, const std::string& before, const std::string& after,
                long slot) {
  size_t start = static_cast<size_t>(slot - 1) * kPlayerRecordLength;
  size_t end = start + kPlayerRecordLength;
  // A known caller's record is overwritten in place, so the length stays; a new caller's record
  // makes the file end at that record's end, even when a partial record stood there.
  FuzzCheck(after.size() == std::max(before.size(), end),
            "the save left the players file at an unexpected length");
  FuzzCheck(after.compare(0, std::min(start, before.size()), before, 0, start) == 0,
            "the save changed a record before the caller's");
  // Without this guard, a file shorter than end would make compare throw for a start position past
  // the string's end.
  if (before.size() > end)
    FuzzCheck(after.compare(end, std::string::npos, before, end) == 0,
              "the save changed a record after the caller's");
  // The length check above ensures that a whole record follows start.
  PlayerRecord saved = DecodePlayerRecord(std::string_view(after).substr(start));
  FuzzCheck(saved.name == PadRight(state.storedName, 30), "the saved name is not the caller's");
  FuzzCheck(saved.questionNumber == PadRight(Decimal(state.currentQuestion), 3),
            "the saved question number is not the game's");
  FuzzCheck(saved.score == PadRight(Decimal(state.score), 9), "the saved score is not the game's");
  FuzzCheck(saved.lastPlayed == "12-21-1994", "the saved date is not today's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The bool comes from the input's last byte and the strings from its front, so reordering these
  // reads changes what stored inputs mean.
  bool fileExists = input.ConsumeBool();
  // The limits of 40, 6 and 12 exceed the record's field widths of 30, 3 and 9, so overlong values
  // are tried too.
  std::string name = input.ConsumeRandomLengthString(40);
  std::string question = input.ConsumeRandomLengthString(6);
  std::string score = input.ConsumeRandomLengthString(12);
  std::string file = input.ConsumeRemainingBytesAsString();

  FuzzBegin();
  if (fileExists) FuzzWriteFile(kPlayersFileName, file);
  std::string before = fileExists ? file : "";
  FuzzRun([&] {
    Door& door = FuzzDoor();
    Trivia trivia{door};
    GameState& state = trivia.state;
    door.ctx.fullName = name;
    trivia.FindPlayer();
    long found = state.playerSlot;
    FuzzCheck(found >= 1, "the caller has no slot");
    // With two and a half records in the file the division gives 2, so a new caller must get slot
    // 3, over the partial record.
    if (!state.playerFound)
      FuzzCheck(found == static_cast<long>(before.size() / kPlayerRecordLength) + 1,
                "a new caller's slot is not after the last whole record");
    // An empty string keeps the value that the look-up left in the state.
    if (!question.empty()) state.currentQuestion = ToInt16(question);
    if (!score.empty()) state.score = ToInt32(score);
    trivia.SavePlayer();
    FuzzCheck(state.playerSlot == found, "the save went to another slot than the look-up found");
    CheckSaved(state, before, ReadFileBytes(door.files.Path(kPlayersFileName)), found);

    // Taken before the second look-up replaces state.score, and passed through the nine-column
    // text because a score such as -2147483648 has eleven characters.
    int32_t savedScore = ToInt32(PadRight(Decimal(state.score), 9));
    trivia.FindPlayer();
    FuzzCheck(state.playerFound && state.playerSlot == found,
              "the saved caller is not found again in the same slot");
    FuzzCheck(state.score == savedScore, "the caller's score read back is not the one saved");
  });
  return 0;
}
