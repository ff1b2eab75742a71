// Any bytes as the question file or its text form; the last byte picks what is done with them.
//   walk:   the bytes are KELVAR.DAT, a short text at the front is the caller's stored question
//           number; the walk loads it and advances past every question, each step checked
//           against a plain scan of the records.
//   import: the bytes are a text source; a source without problems must store, check clean and
//           export to a source that imports to the same records.
//   export: the bytes are a question file; it is checked, and when its export imports without
//           problems the records stored again are the file's whole records.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text_helpers.h"
#include "fuzz_support.h"
#include "game/question_file.h"
#include "game/question_record.h"
#include "game/question_source.h"
#include "game/trivia.h"

namespace {

std::vector<QuestionRecord> WholeRecords(const std::string& bytes) {
  std::vector<QuestionRecord> records;
  for (size_t at = 0; at + kQuestionRecordLength <= bytes.size(); at += kQuestionRecordLength)
    records.push_back(DecodeQuestionRecord(std::string_view(bytes).substr(at)));
  return records;
}

// The first record the game's scan matches for the number, or null.
const QuestionRecord* FirstWithNumber(const std::vector<QuestionRecord>& records, int number) {
  std::string wanted = Decimal(number);
  for (const QuestionRecord& record : records)
    if (Trim(record.number) == wanted) return &record;
  return nullptr;
}

// The outcome of a load of number (the current one after the fallback to 1), as the scan gives it.
void CheckLoaded(const GameState& state, QuestionLookup result,
                 const std::vector<QuestionRecord>& records, int asked) {
  if (records.empty()) {
    FuzzCheck(result == QuestionLookup::FileEmpty, "a file without a whole record is not empty");
    return;
  }
  const QuestionRecord* expected = FirstWithNumber(records, asked);
  if (expected == nullptr) expected = FirstWithNumber(records, 1);
  if (expected == nullptr) {
    FuzzCheck(result == QuestionLookup::NoQuestionOne, "a question was found that no record has");
    return;
  }
  FuzzCheck(result == QuestionLookup::Found, "a stored question was not found");
  FuzzCheck(FirstWithNumber(records, state.currentQuestion) == expected,
            "the current number names another record than the one loaded");
  FuzzCheck(state.question == expected->question && state.answerA == expected->answerA &&
                state.answerD == expected->answerD &&
                state.correctLetter == expected->correctLetter,
            "the loaded question is not the first record with its number");
}

void Walk(const std::string& storedNumber, const std::string& fileBytes) {
  FuzzBegin();
  FuzzWriteFile(kQuestionFileName, fileBytes);
  std::vector<QuestionRecord> records = WholeRecords(fileBytes);
  FuzzRun([&] {
    Trivia trivia{FuzzDoor()};
    GameState& state = trivia.state;
    state.currentQuestion = ToInt16(storedNumber);
    CheckLoaded(state, trivia.LoadCurrentQuestion(), records, state.currentQuestion);
    for (size_t step = 0; step <= records.size(); ++step) {
      int next = state.currentQuestion + 1;
      CheckLoaded(state, trivia.AdvanceQuestion(), records, next);
    }
  });
}

std::string ReEncoded(const ParsedSource& parsed) {
  return EncodeQuestionFile(parsed.records);
}

void Import(const std::string& text) {
  ParsedSource parsed = ParseQuestionSource(text);
  if (!parsed.problems.empty()) return;
  std::string stored = ReEncoded(parsed);
  FuzzCheck(CheckQuestionFile(stored).ok, "an imported source does not check clean");
  ParsedSource again = ParseQuestionSource(FormatQuestionSource(stored));
  FuzzCheck(again.problems.empty(), "the export of an imported source has problems");
  FuzzCheck(ReEncoded(again) == stored, "the export of an imported source imports differently");
}

void Export(const std::string& fileBytes) {
  CheckQuestionFile(fileBytes);
  ParsedSource parsed = ParseQuestionSource(FormatQuestionSource(fileBytes));
  if (!parsed.problems.empty()) return;
  size_t whole = fileBytes.size() / kQuestionRecordLength * kQuestionRecordLength;
  FuzzCheck(ReEncoded(parsed) == fileBytes.substr(0, whole),
            "an exported file imports to other records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: {
      std::string stored = input.ConsumeRandomLengthString(8);
      Walk(stored, input.ConsumeRemainingBytesAsString());
      break;
    }
    case 1:
      Import(input.ConsumeRemainingBytesAsString());
      break;
    default:
      Export(input.ConsumeRemainingBytesAsString());
      break;
  }
  return 0;
}
