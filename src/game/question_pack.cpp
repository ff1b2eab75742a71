#include "game/question_pack.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "core/cp437.h"
#include "core/text_helpers.h"
#include "game/pack_text.h"
#include "game/question_source.h"

namespace {

// The question screen shows the question from column 2 (79 characters fit) and each answer in a
// 25-character field.
constexpr size_t kQuestionLimit = 79;
constexpr size_t kAnswerLimit = 25;
constexpr const char* kLetters[] = {"A", "B", "C", "D"};

// How the summary names each reason after its count ("2 with a question over 79 characters").
const char* ReasonName(SkipReason reason) {
  switch (reason) {
    case SkipReason::kUnreadable:
      return "unreadable";
    case SkipReason::kNotFourAnswers:
      return "without four answers";
    case SkipReason::kNotCp437:
      return "with a character not in CP437";
    case SkipReason::kQuestionTooLong:
      return "with a question over 79 characters";
    case SkipReason::kAnswerTooLong:
      return "with an answer over 25 characters";
    case SkipReason::kSameAnswerTwice:
      return "with the same answer twice";
    case SkipReason::kDuplicate:
      return "repeating an earlier question";
    default:
      return "past the file's 999";
  }
}

std::string_view SkipBom(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

bool IsTextFieldLine(std::string_view line) {
  std::string trimmed = Lower(Trim(line));
  if (!trimmed.empty() && trimmed[0] == '#') return true;
  size_t colon = trimmed.find(':');
  if (colon == std::string::npos) return false;
  std::string key = Trim(std::string_view(trimmed).substr(0, colon));
  return key == "number" || key == "question" || key == "a" || key == "b" || key == "c" ||
         key == "d" || key == "correct";
}

// The first line's fields as the CSV header would give them, in lower case.
bool FirstLineNamesQuestion(std::string_view bytes) {
  std::string line(bytes.substr(0, bytes.find('\n')));
  std::string name;
  for (char c : Lower(line) + ",") {
    if (c == ',') {
      if (Trim(name) == "question" || Trim(name) == "\"question\"") return true;
      name.clear();
    } else if (c != '\r') {
      name += c;
    }
  }
  return false;
}

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

void Skip(PackImport& pack, const RawQuestion& raw, SkipReason reason, std::string detail) {
  pack.skipped.push_back({raw.origin, reason, std::move(detail)});
}

const char* kAnswerNames[] = {"answer A", "answer B", "answer C", "answer D"};

}  // namespace

PackFormat DetectPackFormat(std::string_view bytes) {
  bytes = SkipBom(bytes);
  size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return PackFormat::kUnknown;
  if (bytes[first] == '{' || bytes[first] == '[') return PackFormat::kJson;
  // CSV and the text form have lines; a question file's records have no line ends.
  if (bytes.find('\n') == std::string_view::npos) return PackFormat::kUnknown;
  size_t pos = 0;
  for (int lines = 0; pos < bytes.size() && lines < 50; ++lines) {
    size_t end = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, end == std::string_view::npos ? end : end - pos);
    if (!Trim(line).empty()) {
      if (IsTextFieldLine(line)) return PackFormat::kText;
      break;
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return FirstLineNamesQuestion(bytes.substr(first)) ? PackFormat::kCsv : PackFormat::kUnknown;
}

std::optional<PackFormat> PackFormatNamed(std::string_view name) {
  if (name == "json") return PackFormat::kJson;
  if (name == "csv") return PackFormat::kCsv;
  if (name == "text") return PackFormat::kText;
  return std::nullopt;
}

PackImport ReadPack(std::string_view bytes, PackFormat format) {
  if (format == PackFormat::kUnknown) format = DetectPackFormat(bytes);
  switch (format) {
    case PackFormat::kJson:
      return ReadOpenTriviaPack(bytes);
    case PackFormat::kCsv:
      return ReadCsvPack(bytes);
    case PackFormat::kText:
      return ReadTextPack(bytes);
    default: {
      PackImport pack;
      pack.faults.push_back(
          "neither Open Trivia JSON, CSV with a header row nor the question text form (name the "
          "format with --format json, csv or text)");
      return pack;
    }
  }
}

// The text form is the sysop's own: a problem in it is mended, not skipped, so any problem makes
// the whole pack unusable (the import command lists each with its line). Its numbers are neither
// needed nor kept, as a pack's questions are numbered afresh.
PackImport ReadTextPack(std::string_view bytes) {
  PackImport pack;
  ParsedSource parsed = ParseQuestionSource(bytes, false);
  for (const SourceProblem& p : parsed.problems)
    pack.faults.push_back((p.line ? "line " + std::to_string(p.line) + ": " : "") + p.message);
  if (!pack.faults.empty()) return pack;
  for (size_t i = 0; i < parsed.records.size(); ++i) {
    const QuestionRecord& r = parsed.records[i];
    RawQuestion raw;
    raw.question = Cp437ToUtf8(r.question);
    for (const std::string* a : {&r.answerA, &r.answerB, &r.answerC, &r.answerD})
      raw.answers.push_back(Cp437ToUtf8(*a));
    raw.correct = Upper(r.correctLetter)[0] - 'A';
    raw.category = parsed.categories[i];
    raw.difficulty = parsed.difficulties[i];
    raw.origin = "line " + std::to_string(parsed.lines[i]);
    AddQuestion(pack, std::move(raw));
  }
  return pack;
}

void AddQuestion(PackImport& pack, RawQuestion raw) {
  if (raw.trueFalse) {
    Skip(pack, raw, SkipReason::kNotFourAnswers,
         "a true/false question; the game asks four answers");
    return;
  }
  if (raw.answers.size() != 4) {
    Skip(pack, raw, SkipReason::kNotFourAnswers,
         std::to_string(raw.answers.size()) + " answers; the game asks four");
    return;
  }
  ShownText question = ToShownText(raw.question);
  if (question.fault != ShownText::kNone) {
    Skip(pack, raw,
         question.fault == ShownText::kNotCp437 ? SkipReason::kNotCp437 : SkipReason::kUnreadable,
         "the question: " + question.reason);
    return;
  }
  int right = raw.correct;
  if (right < 0) {
    // answers[0] is the right one: it goes to the letter the question gives, the others keep
    // their order around it.
    right = LetterFromQuestion(question.bytes);
    std::rotate(raw.answers.begin(), raw.answers.begin() + 1, raw.answers.begin() + 1 + right);
  }
  std::array<ShownText, 4> answers;
  for (size_t i = 0; i < 4; ++i) {
    answers[i] = ToShownText(raw.answers[i]);
    if (answers[i].fault == ShownText::kNone) continue;
    Skip(pack, raw,
         answers[i].fault == ShownText::kNotCp437 ? SkipReason::kNotCp437 : SkipReason::kUnreadable,
         std::string(kAnswerNames[i]) + ": " + answers[i].reason);
    return;
  }
  if (question.bytes.empty()) {
    Skip(pack, raw, SkipReason::kUnreadable, "the question is empty");
    return;
  }
  if (question.bytes.size() > kQuestionLimit) {
    Skip(pack, raw, SkipReason::kQuestionTooLong,
         "the question is " + std::to_string(question.bytes.size()) +
             " characters long, the limit is 79 (the question screen shows it on one row)");
    return;
  }
  for (size_t i = 0; i < 4; ++i) {
    if (answers[i].bytes.empty()) {
      Skip(pack, raw, SkipReason::kUnreadable, std::string(kAnswerNames[i]) + " is empty");
      return;
    }
    if (answers[i].bytes.size() > kAnswerLimit) {
      Skip(pack, raw, SkipReason::kAnswerTooLong,
           std::string(kAnswerNames[i]) + " is " + std::to_string(answers[i].bytes.size()) +
               " characters long, the limit is 25");
      return;
    }
    for (size_t j = 0; j < i; ++j) {
      if (DuplicateKey(answers[i].bytes) != DuplicateKey(answers[j].bytes)) continue;
      Skip(pack, raw, SkipReason::kSameAnswerTwice,
           std::string(kAnswerNames[j]) + " and " + kAnswerNames[i] + " are the same answer");
      return;
    }
  }
  auto [earlier, fresh] = pack.keys.emplace(DuplicateKey(question.bytes), pack.questions.size());
  if (!fresh) {
    Skip(pack, raw, SkipReason::kDuplicate,
         "the same question as " + pack.questions[earlier->second].origin);
    return;
  }
  PackQuestion q;
  q.question = question.bytes;
  for (size_t i = 0; i < 4; ++i) q.answers[i] = answers[i].bytes;
  q.correct = right;
  q.category = OneLine(raw.category);
  q.difficulty = Lower(OneLine(raw.difficulty));
  q.origin = raw.origin;
  pack.questions.push_back(std::move(q));
}

int LetterFromQuestion(std::string_view cp437Question) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a, mixed so that its low bits are as good as its high
  for (unsigned char c : cp437Question) h = (h ^ c) * 0x100000001b3ULL;
  return static_cast<int>(Mix(h) % 4);
}

std::string SkipLine(const PackSkip& skip) {
  return skip.origin + " skipped: " + skip.detail;
}

std::string PackSummary(const PackImport& pack) {
  std::map<SkipReason, size_t> counts;
  for (const PackSkip& s : pack.skipped) ++counts[s.reason];
  std::string line = std::to_string(pack.questions.size()) + " imported, " +
                     std::to_string(pack.skipped.size()) + " skipped";
  std::string sep = ": ";
  for (const auto& [reason, count] : counts) {
    line += sep + std::to_string(count) + " " + ReasonName(reason);
    sep = ", ";
  }
  return line;
}

std::vector<QuestionRecord> NumberedRecords(const std::vector<PackQuestion>& questions) {
  std::vector<QuestionRecord> records;
  for (size_t i = 0; i < questions.size(); ++i) {
    const PackQuestion& q = questions[i];
    records.push_back({Decimal(static_cast<long long>(i + 1)), q.question, q.answers[0],
                       q.answers[1], q.answers[2], q.answers[3], kLetters[q.correct]});
  }
  return records;
}

std::string FormatPackSource(const std::vector<PackQuestion>& questions) {
  std::vector<std::string> categories, difficulties;
  for (const PackQuestion& q : questions) {
    categories.push_back(q.category);
    difficulties.push_back(q.difficulty);
  }
  return FormatRecordsAsSource(NumberedRecords(questions), categories, difficulties);
}
