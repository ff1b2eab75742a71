// The question file's 184-byte record: number, question, four answers and the correct letter, all
// CP437 text padded on the right with blanks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct QuestionRecord {
  std::string number;    // 3 characters
  std::string question;  // 80
  std::string answerA;   // 25 each
  std::string answerB;
  std::string answerC;
  std::string answerD;
  std::string correctLetter;  // 1
};

constexpr size_t kQuestionRecordLength = 184;

// The record's bytes, each field padded with blanks or cut to its length.
std::string EncodeQuestionRecord(const QuestionRecord& record);
// The fields of a 184-byte record, as stored (blanks kept).
QuestionRecord DecodeQuestionRecord(std::string_view bytes);
