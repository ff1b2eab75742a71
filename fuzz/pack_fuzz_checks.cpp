#include "pack_fuzz_checks.h"

#include <set>

#include "fuzz_support.h"
#include "game/pack_text.h"
#include "game/question_source.h"

namespace {

bool Shows(const std::string& text, size_t limit) {
  if (text.empty() || text.size() > limit || text.front() == ' ' || text.back() == ' ')
    return false;
  for (unsigned char c : text)
    if (c == 0 || (c >= 0x07 && c <= 0x0F) || c == 0x1B) return false;
  return true;
}

}  // namespace

void CheckPack(const PackImport& pack) {
  if (!pack.faults.empty()) {
    FuzzCheck(pack.questions.empty(), "an unusable pack has questions");
    return;
  }
  std::set<std::string> questions;
  for (const PackQuestion& q : pack.questions) {
    FuzzCheck(Shows(q.question, 79), "a question the screen cannot show was imported");
    FuzzCheck(q.correct >= 0 && q.correct < 4, "a right letter outside A to D");
    std::set<std::string> answers;
    for (const std::string& a : q.answers) {
      FuzzCheck(Shows(a, 25), "an answer the screen cannot show was imported");
      answers.insert(DuplicateKey(a));
    }
    FuzzCheck(answers.size() == 4, "a question with the same answer twice was imported");
    FuzzCheck(questions.insert(DuplicateKey(q.question)).second, "a duplicate was imported");
    FuzzCheck(q.category == OneLine(q.category) && q.difficulty == OneLine(q.difficulty),
              "a label on more than one line");
  }
  std::string text = FormatPackSource(pack.questions);
  PackImport again = ReadTextPack(text);
  FuzzCheck(again.faults.empty() && again.skipped.empty(), "a pack's text form does not read back");
  FuzzCheck(again.questions.size() == pack.questions.size(), "a pack's text form lost questions");
  for (size_t i = 0; i < again.questions.size(); ++i) {
    const PackQuestion& a = again.questions[i];
    const PackQuestion& b = pack.questions[i];
    FuzzCheck(a.question == b.question && a.answers == b.answers && a.correct == b.correct &&
                  a.category == b.category && a.difficulty == b.difficulty,
              "a pack's text form reads back to other questions");
  }
  if (!pack.questions.empty() && pack.questions.size() <= 999)
    FuzzCheck(CheckQuestionFile(EncodeQuestionFile(NumberedRecords(pack.questions))).ok,
              "a pack's question file does not check clean");
}
