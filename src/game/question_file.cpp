#include "game/question_file.h"

#include "core/text_helpers.h"
#include "game/clock_text.h"
#include "game/game_steps.h"
#include "game/question_record.h"
#include "game/trivia.h"
#include "os/dos_files.h"

namespace {

void Take(GameState& state, const QuestionRecord& record) {
  state.question = record.question;
  state.answerA = record.answerA;
  state.answerB = record.answerB;
  state.answerC = record.answerC;
  state.answerD = record.answerD;
  state.correctLetter = record.correctLetter;
}

// Scans the file from its first record for the number; the first match is loaded. A sysop may
// replace the file while visits run (kelvar-questions renames a whole new file into place): each
// lookup reads one open descriptor, so it sees one whole file, old or new, and the question and its
// letter come from one record into the game state, where the answer is judged. A question on
// screen is therefore judged by the letter it was shown with, and the next lookup reads the new
// file. A number that
// no record holds gives NoQuestionOne, which is the answer only once the number is 1. A file that
// is there but cannot be opened or read (no permission, a directory in its place, a disk error)
// is a failure of its own, with its error number.
QuestionLookup Find(Trivia& trivia, int number) {
  Door& door = trivia.door;
  door.errorTrap.label = GameLabel::kQuestionFile;
  std::string path = door.files.Path(kQuestionFileName);
  if (FileMissing(path)) return QuestionLookup::FileMissing;
  RecordFile file(path, kQuestionRecordLength, RecordFile::Mode::Read);
  long count = file.Count();
  if (count == 0) return QuestionLookup::FileEmpty;
  std::string wanted = Decimal(number);
  for (long n = 1; n <= count; ++n) {
    QuestionRecord record = DecodeQuestionRecord(file.Read(n));
    if (Trim(record.number) == wanted) {
      Take(trivia.state, record);
      return QuestionLookup::Found;
    }
  }
  return QuestionLookup::NoQuestionOne;
}

// Falls back to question 1; currentQuestion keeps the number due when even that is missing.
QuestionLookup FindOrStartAgain(Trivia& trivia) {
  QuestionLookup result = Find(trivia, trivia.state.currentQuestion);
  if (result != QuestionLookup::NoQuestionOne) return result;
  result = Find(trivia, 1);
  if (result == QuestionLookup::Found) trivia.state.currentQuestion = 1;
  return result;
}

}  // namespace

QuestionLookup Trivia::LoadCurrentQuestion() {
  return FindOrStartAgain(*this);
}

QuestionLookup Trivia::AdvanceQuestion() {
  ++state.currentQuestion;
  return FindOrStartAgain(*this);
}

std::string NoQuestionsReason(QuestionLookup cause) {
  switch (cause) {
    case QuestionLookup::FileMissing:
      return "no question file KELVAR.DAT";
    case QuestionLookup::FileEmpty:
      return "no questions in KELVAR.DAT";
    default:
      return "no question 1 in KELVAR.DAT";
  }
}

std::string NoQuestionsLogLine(QuestionLookup cause, const LocalDateTime& when) {
  return "Kelvar: " + NoQuestionsReason(cause) + " ON " + DateText(when) + " AT " + TimeText(when);
}
