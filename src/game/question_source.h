// The question file's editable text form, and the reachability check of a question file.
//
// The text form is UTF-8, one block of lines per question, blocks separated by blank lines:
//   number: 1
//   question: Which planet is known as the Red Planet?
//   A: Venus
//   B: Mars
//   C: Jupiter
//   D: Saturn
//   correct: B
// Field names are case-insensitive; one blank after the colon is part of the separator, the rest
// of the line up to its trailing blanks is the value. Lines whose first non-blank character is
// "#" are comments; "# category: ..." and "# difficulty: ..." name the question they stand in (or
// the next one) for choosing among packs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/question_record.h"

// One problem in a text source, at a 1-based line.
struct SourceProblem {
  size_t line = 0;
  std::string message;
};

struct ParsedSource {
  std::vector<QuestionRecord> records;  // in the order of the source, fields unpadded
  std::vector<size_t> lines;            // the line each record's block starts at
  std::vector<std::string> categories;  // each record's, from its comments (UTF-8, may be empty)
  std::vector<std::string> difficulties;
  std::vector<SourceProblem> problems;
};

// Reads a text source; every problem found is listed, including numbers the question walk could
// never reach. The records are only fit to store when there are no problems.
// Without `numbered` (a pack, whose questions are numbered afresh) the number lines may be left
// out, and neither they nor the walk are checked.
ParsedSource ParseQuestionSource(std::string_view text, bool numbered = true);

// The bytes of a question file holding the records in order.
std::string EncodeQuestionFile(const std::vector<QuestionRecord>& records);

// The text source of the records (fields without their trailing blanks); categories and
// difficulties, when given, one a record, go in comments.
std::string FormatRecordsAsSource(const std::vector<QuestionRecord>& records,
                                  const std::vector<std::string>& categories = {},
                                  const std::vector<std::string>& difficulties = {});

// The text source of a question file's whole records (fields without their trailing blanks). A
// partial record at the end is left out, as the game ignores it.
std::string FormatQuestionSource(std::string_view fileBytes);

// One number of a list that the question walk never reaches, and why.
struct UnreachableNumber {
  enum Kind { NotPlainNumber, Duplicate, AfterGap };
  size_t index = 0;  // 0-based position in the list
  Kind kind = NotPlainNumber;
  size_t earlier = 0;  // for Duplicate: the position of the first one with that number
};

struct WalkReport {
  bool hasQuestionOne = false;
  int lastReached = 0;  // the walk shows 1 .. lastReached, then starts again at 1
  std::vector<UnreachableNumber> unreachable;
};

// Follows the walk 1, 2, 3 ... over the stored number fields (first record with a number wins).
WalkReport WalkQuestionNumbers(const std::vector<std::string>& numbers);

struct FileCheck {
  std::vector<std::string> findings;  // one line each, for the sysop
  std::string summary;
  // Question 1 exists, every record is reachable, every letter is A-D and every question fits
  // on its row (79 characters).
  bool ok = false;
};

// Checks a question file's bytes.
FileCheck CheckQuestionFile(std::string_view fileBytes);
