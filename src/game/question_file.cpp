#include "game/question_file.h"

#include "game/clock_text.h"
#include "game/game_state.h"
#include "game/question_record.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"

const char kQuestionFileName[] = "KELVAR.DAT";

namespace {

constexpr int16_t kQuestionFileLabel = 30;

void Take(const QuestionRecord& record) {
  game.question = record.question;
  game.answerA = record.answerA;
  game.answerB = record.answerB;
  game.answerC = record.answerC;
  game.answerD = record.answerD;
  game.correctLetter = record.correctLetter;
}

// Scans the file from its first record for the number; the first match is loaded. A number that
// no record holds gives NoQuestionOne, which is the answer only once the number is 1. A file that
// is there but cannot be opened or read (no permission, a directory in its place, a disk error)
// is a failure of its own, with its error number.
QuestionLookup Find(const std::string& number) {
  errorLabel = kQuestionFileLabel;
  if (DosFileMissing(kQuestionFileName)) return QuestionLookup::FileMissing;
  RecordFile file(kQuestionFileName, kQuestionRecordLength, RecordFile::Mode::Read);
  long count = file.Count();
  if (count == 0) return QuestionLookup::FileEmpty;
  std::string wanted = Upper(Trim(number));
  for (long n = 1; n <= count; ++n) {
    QuestionRecord record = DecodeQuestionRecord(file.Read(n));
    if (Upper(Trim(record.number)) == wanted) {
      Take(record);
      return QuestionLookup::Found;
    }
  }
  return QuestionLookup::NoQuestionOne;
}

// Falls back to question 1; currentQuestion keeps the number due when even that is missing.
QuestionLookup FindOrStartAgain(const std::string& number) {
  QuestionLookup result = Find(number);
  if (result != QuestionLookup::NoQuestionOne) return result;
  result = Find("1");
  if (result == QuestionLookup::Found) game.currentQuestion = "1";
  return result;
}

}  // namespace

QuestionLookup LoadCurrentQuestion() {
  return FindOrStartAgain(game.currentQuestion);
}

QuestionLookup AdvanceQuestion() {
  game.currentQuestion = Decimal(static_cast<long long>(ToInt16(game.currentQuestion)) + 1);
  return FindOrStartAgain(game.currentQuestion);
}

std::string NoQuestionsLogLine(QuestionLookup cause) {
  std::string what;
  switch (cause) {
    case QuestionLookup::FileMissing:
      what = "no question file KELVAR.DAT";
      break;
    case QuestionLookup::FileEmpty:
      what = "no questions in KELVAR.DAT";
      break;
    default:
      what = "no question 1 in KELVAR.DAT";
      break;
  }
  return "Kelvar: " + what + " ON " + DateText() + " AT " + TimeText();
}
