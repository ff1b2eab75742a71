#include "game/question_record.h"

#include "core/text_helpers.h"

std::string EncodeQuestionRecord(const QuestionRecord& r) {
  return PadRight(r.number, 3) + PadRight(r.question, 80) + PadRight(r.answerA, 25) +
         PadRight(r.answerB, 25) + PadRight(r.answerC, 25) + PadRight(r.answerD, 25) +
         PadRight(r.correctLetter, 1);
}

QuestionRecord DecodeQuestionRecord(std::string_view bytes) {
  std::string b(bytes.substr(0, kQuestionRecordLength));
  b.resize(kQuestionRecordLength, ' ');
  return {b.substr(0, 3),    b.substr(3, 80),   b.substr(83, 25), b.substr(108, 25),
          b.substr(133, 25), b.substr(158, 25), b.substr(183, 1)};
}
