// Any bytes as the top-ten data file QUIZMO1.BUL, with the caller's name and score at the front.
// The list is loaded and the caller's score entered; after an update the data file must hold its
// eleven lines again and a list that is sorted and is the old one with the caller's score in it.
// Line 1 names the plain bulletin, which the door writes wherever it points: it is cut to a bare
// name here, so the bulletins land in the scratch directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/text_helpers.h"
#include "fuzz_support.h"
#include "game/name_case.h"
#include "game/top_ten.h"
#include "game/trivia.h"
#include "os/dos_files.h"

namespace {

// Line 1 without drive or directories; "." and ".." would name a directory.
std::string BareFirstLine(const std::string& file) {
  size_t end = std::min(file.find('\n'), file.size());
  std::string line = file.substr(0, end);
  size_t cut = line.find_last_of("/\\:");
  std::string bare = cut == std::string::npos ? line : line.substr(cut + 1);
  std::string shown = !bare.empty() && bare.back() == '\r' ? bare.substr(0, bare.size() - 1) : bare;
  if (shown == "." || shown == "..") bare = "QUIZMO1.BLT" + bare.substr(shown.size());
  return bare + file.substr(end);
}

// A caller's name as a drop file gives it: one line, no end-of-file mark.
std::string CallerName(std::string name) {
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '\n' || c == 26; }),
             name.end());
  while (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

using Entries = std::vector<std::pair<int32_t, std::string>>;

Entries Sorted(const TopTenTable& table) {
  Entries entries;
  for (const TopTenEntry& entry : table) entries.emplace_back(entry.score, entry.name);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The list the update should give: the caller's entry takes the score, or a better score than
// the last place takes that place.
TopTenTable Expected(TopTenTable table, const std::string& caller, int32_t score) {
  for (TopTenEntry& entry : table) {
    if (Upper(entry.name) == Upper(caller)) {
      entry.score = score;
      return table;
    }
  }
  if (table[9].score < score) {
    table[9].score = score;
    table[9].name = caller;
    ProperCaseName(table[9].name);
  }
  return table;
}

void CheckUpdated(Trivia& trivia, const TopTenTable& before, int32_t score) {
  Door& door = trivia.door;
  std::string data = door.files.Path(TopTenDataFileName(door.identity.shortName));
  std::vector<std::string> lines = ReadTextLines(data, 12);
  FuzzCheck(lines.size() == 11, "the updated data file does not hold eleven lines");
  TopTenTable after = trivia.LoadTopTen().table;
  for (size_t i = 0; i + 1 < after.size(); ++i)
    FuzzCheck(after[i].score >= after[i + 1].score, "the updated list is not sorted");
  FuzzCheck(Sorted(after) == Sorted(Expected(before, door.ctx.fullName, score)),
            "the updated list is not the old one with the caller's score entered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  bool fileExists = input.ConsumeBool();
  auto score = input.ConsumeIntegral<int32_t>();
  std::string name = CallerName(input.ConsumeRandomLengthString(40));
  std::string file = input.ConsumeRemainingBytesAsString();

  FuzzBegin();
  if (fileExists && !file.empty()) FuzzWriteFile("QUIZMO1.BUL", BareFirstLine(file));
  FuzzRun([&] {
    Door& door = FuzzDoor();
    Trivia trivia{door};
    door.identity.shortName = "QUIZMO1";
    door.identity.title = "KELVAR TRIVIA";
    door.ctx.fullName = name;
    TopTenTable before = trivia.LoadTopTen().table;
    trivia.UpdateTopTen(score);
    CheckUpdated(trivia, before, score);
  });
  return 0;
}
