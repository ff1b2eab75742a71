// Question packs: questions from Open Trivia Database JSON, CSV or the door's own text form, read
// into one list with every question the game cannot show skipped and reported.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/question_record.h"

enum class PackFormat { kUnknown, kJson, kCsv, kText };

// The format the bytes are in: JSON when they open with { or [, the text form when the first line
// starts with one of its field names or a comment, CSV when the first line names a question
// column; kUnknown for anything else, a question file among them (its records hold no line end).
PackFormat DetectPackFormat(std::string_view bytes);
// "json", "csv" or "text".
std::optional<PackFormat> PackFormatNamed(std::string_view name);

// One question of a pack, ready for the question file.
struct PackQuestion {
  std::string question;                // CP437
  std::array<std::string, 4> answers;  // CP437, A to D
  int correct = 0;                     // 0 to 3
  std::string category;                // UTF-8, may be empty
  std::string difficulty;              // UTF-8 in lower case, may be empty
  std::string origin;                  // where the pack holds it: "line 12", "question 3"
};

// What a question's text needs before it is a PackQuestion.
struct RawQuestion {
  std::string question;              // UTF-8
  std::vector<std::string> answers;  // UTF-8
  // 0 to 3; -1 when answers[0] is the right one and its letter is for the pack to choose.
  int correct = 0;
  std::string category;
  std::string difficulty;
  std::string origin;
  bool trueFalse = false;  // Open Trivia's boolean type
};

enum class SkipReason {
  kUnreadable,
  kNotFourAnswers,
  kNotCp437,
  kQuestionTooLong,
  kAnswerTooLong,
  kSameAnswerTwice,
  kDuplicate,
  kPastTheLimit,
  kCount
};

struct PackSkip {
  std::string origin;
  SkipReason reason = SkipReason::kUnreadable;
  std::string detail;
};

// A pack read: its questions in order, the ones skipped, and the faults of the pack as a whole
// (not JSON at all, a CSV header without the columns, a text source with problems), any of which
// makes it unusable.
struct PackImport {
  std::vector<PackQuestion> questions;
  std::vector<PackSkip> skipped;
  std::vector<std::string> faults;
  std::unordered_map<std::string, size_t> keys;  // each question's duplicate key: its place
};

// Reads a pack of the given format (kUnknown: found from the bytes).
PackImport ReadPack(std::string_view bytes, PackFormat format);
// The readers of each format.
PackImport ReadOpenTriviaPack(std::string_view bytes);
PackImport ReadCsvPack(std::string_view bytes);
PackImport ReadTextPack(std::string_view bytes);

// Checks a question, converts it and adds it to the pack, or records why it is skipped.
void AddQuestion(PackImport& pack, RawQuestion raw);

// The letter (0 to 3) the right answer of a question gets when the source lists it apart: from
// the question's text alone, so the same source always gives the same file, and spread evenly.
int LetterFromQuestion(std::string_view cp437Question);

// The skip in words: "question 4 skipped: the question is 83 characters long ...".
std::string SkipLine(const PackSkip& skip);
// "37 imported, 5 skipped: 2 with a question over 79 characters, 1 without four answers, ..."
std::string PackSummary(const PackImport& pack);

// The records of the questions, numbered 1, 2, 3 ...
std::vector<QuestionRecord> NumberedRecords(const std::vector<PackQuestion>& questions);
// The text form of the questions, numbered from 1, each with its category and difficulty as
// comments, which reading the text back keeps.
std::string FormatPackSource(const std::vector<PackQuestion>& questions);
