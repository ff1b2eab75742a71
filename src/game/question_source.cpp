#include "game/question_source.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "core/cp437.h"
#include "core/text_helpers.h"

namespace {

// The fields in the order a source block lists them.
enum Field { kNumber, kQuestion, kAnswerA, kAnswerB, kAnswerC, kAnswerD, kCorrect, kFieldCount };

struct FieldRule {
  const char* key;   // as written in the source (matched without regard to case)
  const char* name;  // in messages
  size_t limit;      // most characters the value may have
};

// The question screen shows the question from column 2, so of its 80-character field only 79
// fit on the row; an 80th would wrap to the next one.
constexpr size_t kQuestionLimit = 79;

constexpr std::array<FieldRule, kFieldCount> kFields = {{{"number", "number", 3},
                                                         {"question", "question", kQuestionLimit},
                                                         {"A", "answer A", 25},
                                                         {"B", "answer B", 25},
                                                         {"C", "answer C", 25},
                                                         {"D", "answer D", 25},
                                                         {"correct", "correct", 1}}};

std::string& FieldOf(QuestionRecord& r, int field) {
  switch (field) {
    case kNumber:
      return r.number;
    case kQuestion:
      return r.question;
    case kAnswerA:
      return r.answerA;
    case kAnswerB:
      return r.answerB;
    case kAnswerC:
      return r.answerC;
    case kAnswerD:
      return r.answerD;
    default:
      return r.correctLetter;
  }
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsComment(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '#';
}

// Characters of UTF-8 text, for column numbers.
size_t Utf8Characters(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

std::string CodePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A number the walk can ever match: 1 to 999 in plain decimal without leading zeros.
bool IsWalkNumber(std::string_view trimmed) {
  if (trimmed.empty() || trimmed.size() > 3 || trimmed[0] == '0') return false;
  for (char c : trimmed)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsAnswerLetter(std::string_view letter) {
  return letter.size() == 1 && std::string_view("ABCDabcd").find(letter[0]) != std::string::npos;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Why the walk never reaches a number; `earlier` names the first holder of a duplicate number.
std::string UnreachableReason(const UnreachableNumber& u, std::string_view shown, int lastReached,
                              const std::string& earlier) {
  switch (u.kind) {
    case UnreachableNumber::NotPlainNumber:
      return "the walk looks for 1, 2, 3 ... in plain decimal, never " + Quoted(shown);
    case UnreachableNumber::Duplicate:
      return earlier + " has the same number and is found first";
    default:
      return "number " + Decimal(lastReached + 1) +
             " is missing, and the walk starts again at 1 there";
  }
}

// CP437 bytes a caller's terminal takes as controls (the left arrow is an escape, the bullet a
// bell, the note a line end) rather than showing their glyphs.
constexpr char kControlBytes[] = "\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x1B";

std::string TooLongForItsRow() {
  return " (shown from column 2, a longer question wraps to the next row)";
}

struct SourceField {
  std::string value;  // UTF-8, as written
  size_t line = 0;
  size_t column = 0;  // 1-based character column of the value
};

class SourceParser {
 public:
  explicit SourceParser(bool numbered) : numbered_(numbered) {}

  ParsedSource Parse(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = end + 1;
      ++lineNo;
      if (IsBlankLine(line)) {
        EndBlock();
      } else if (IsComment(line)) {
        CommentLine(line);
      } else {
        FieldLine(line, lineNo);
      }
    }
    EndBlock();
    if (numbered_) CheckWalk();
    // In the order of the source; problems of the whole source last.
    std::stable_sort(
        result_.problems.begin(), result_.problems.end(),
        [](const SourceProblem& a, const SourceProblem& b) { return a.line - 1 < b.line - 1; });
    return std::move(result_);
  }

 private:
  void Problem(size_t line, std::string message) {
    result_.problems.push_back({line, std::move(message)});
  }

  // "# category: ..." and "# difficulty: ..." name the block they stand in or the next one.
  void CommentLine(std::string_view line) {
    std::string_view body = line.substr(line.find('#') + 1);
    size_t colon = body.find(':');
    if (colon == std::string_view::npos) return;
    std::string key = Lower(Trim(body.substr(0, colon)));
    if (key == "category") category_ = Trim(body.substr(colon + 1));
    if (key == "difficulty") difficulty_ = Lower(Trim(body.substr(colon + 1)));
  }

  void FieldLine(std::string_view line, size_t lineNo) {
    if (!inBlock_) {
      inBlock_ = true;
      blockLine_ = lineNo;
      fields_.fill(std::nullopt);
    }
    size_t colon = line.find(':');
    int which = kFieldCount;
    if (colon != std::string_view::npos) {
      std::string key = Lower(Trim(line.substr(0, colon)));
      for (int i = 0; i < kFieldCount; ++i)
        if (key == Lower(kFields[i].key)) which = i;
    }
    if (which == kFieldCount) {
      Problem(lineNo, "not a field line (expected number:, question:, A:, B:, C:, D: or correct:)");
      return;
    }
    if (fields_[which]) {
      Problem(lineNo, std::string(kFields[which].name) +
                          " given twice in one question (first at line " +
                          std::to_string(fields_[which]->line) + ")");
      return;
    }
    size_t start = colon + 1;
    if (start < line.size() && line[start] == ' ') ++start;
    fields_[which] = SourceField{TrimRight(line.substr(start)), lineNo,
                                 Utf8Characters(line.substr(0, start)) + 1};
  }

  void EndBlock() {
    if (!inBlock_) return;
    inBlock_ = false;
    QuestionRecord record;
    for (int i = 0; i < kFieldCount; ++i) {
      if (i == kNumber && !numbered_) continue;
      if (fields_[i])
        StoreField(i, *fields_[i], FieldOf(record, i));
      else
        Problem(blockLine_, std::string("the question has no ") + kFields[i].name + " line (" +
                                kFields[i].key + ":)");
    }
    result_.records.push_back(record);
    result_.lines.push_back(blockLine_);
    result_.categories.push_back(std::move(category_));
    result_.difficulties.push_back(std::move(difficulty_));
    category_.clear();
    difficulty_.clear();
  }

  // Converts one value to CP437 and checks it; a value with a problem is reported and not stored.
  void StoreField(int i, const SourceField& field, std::string& out) {
    const FieldRule& rule = kFields[i];
    size_t bad = 0;
    std::string bytes;
    if (!Utf8ToCp437(field.value, bytes, bad)) {
      std::string at =
          " at column " + std::to_string(field.column + Utf8Characters(field.value.substr(0, bad)));
      std::string_view rest = std::string_view(field.value).substr(bad);
      char32_t c = 0;
      size_t length = DecodeUtf8(rest, 0, c);
      std::string what =
          length != 0 ? Quoted(rest.substr(0, length)) + " (" + CodePoint(c) + ") has no CP437 form"
                      : "malformed UTF-8";
      Problem(field.line, std::string(rule.name) + ": " + what + at);
      return;
    }
    size_t control = bytes.find_first_of(kControlBytes, 0, sizeof kControlBytes - 1);
    if (control != std::string::npos) {
      std::string_view value = field.value;
      size_t at = 0;
      for (size_t n = 0; n < control; ++n) {
        char32_t skipped = 0;
        at += DecodeUtf8(value, at, skipped);
      }
      char32_t c = 0;
      size_t length = DecodeUtf8(value, at, c);
      Problem(field.line, std::string(rule.name) + ": " + Quoted(value.substr(at, length)) + " (" +
                              CodePoint(c) + ") is a control byte on the caller's line at column " +
                              std::to_string(field.column + control));
      return;
    }
    if (i == kCorrect) {
      std::string letter = Trim(bytes);
      if (IsAnswerLetter(letter))
        out = letter;
      else
        Problem(field.line,
                "correct: " + Quoted(field.value) + " is not one of the letters A, B, C, D");
      return;
    }
    if (bytes.size() > rule.limit) {
      Problem(field.line, std::string(rule.name) + " is " + std::to_string(bytes.size()) +
                              " characters long, the limit is " + std::to_string(rule.limit) +
                              (i == kQuestion ? TooLongForItsRow() : ""));
    } else if (i == kNumber && !IsWalkNumber(Trim(bytes))) {
      Problem(field.line, "number " + Quoted(field.value) +
                              " is not a whole number from 1 to 999 written without leading zeros");
    } else if (i != kNumber && Trim(bytes).empty()) {
      Problem(field.line, std::string(rule.name) + " is empty");
    } else {
      out = bytes;
    }
  }

  // Numbers the walk would never reach, among the questions whose number is good.
  void CheckWalk() {
    if (result_.records.empty()) {
      Problem(0, "the source holds no questions");
      return;
    }
    std::vector<std::string> numbers;
    std::vector<size_t> lines;
    for (size_t i = 0; i < result_.records.size(); ++i) {
      if (result_.records[i].number.empty()) continue;
      numbers.push_back(result_.records[i].number);
      lines.push_back(result_.lines[i]);
    }
    WalkReport walk = WalkQuestionNumbers(numbers);
    for (const UnreachableNumber& u : walk.unreachable) {
      std::string earlier = "the question at line " + std::to_string(lines[u.earlier]);
      Problem(lines[u.index],
              "question " + Trim(numbers[u.index]) + " is never shown: " +
                  UnreachableReason(u, numbers[u.index], walk.lastReached, earlier));
    }
    if (!walk.hasQuestionOne) Problem(0, "there is no question 1, so no game can start");
  }

  bool numbered_;
  ParsedSource result_;
  bool inBlock_ = false;
  size_t blockLine_ = 0;
  std::string category_, difficulty_;
  std::array<std::optional<SourceField>, kFieldCount> fields_;
};

}  // namespace

ParsedSource ParseQuestionSource(std::string_view text, bool numbered) {
  return SourceParser(numbered).Parse(text);
}

std::string EncodeQuestionFile(const std::vector<QuestionRecord>& records) {
  std::string bytes;
  for (const QuestionRecord& r : records) bytes += EncodeQuestionRecord(r);
  return bytes;
}

std::string FormatRecordsAsSource(const std::vector<QuestionRecord>& records,
                                  const std::vector<std::string>& categories,
                                  const std::vector<std::string>& difficulties) {
  std::string text =
      "# Kelvar Trivia questions. One block per question, blocks separated by blank lines:\n"
      "# number (1-999, in turn from 1 without gaps), question (up to 79 characters),\n"
      "# A: to D: the four answers (up to 25 characters each), correct: the right letter.\n"
      "# Lines starting with # are comments.\n";
  for (size_t i = 0; i < records.size(); ++i) {
    QuestionRecord r = records[i];
    text += "\n";
    if (i < categories.size() && !categories[i].empty())
      text += "# category: " + categories[i] + "\n";
    if (i < difficulties.size() && !difficulties[i].empty())
      text += "# difficulty: " + difficulties[i] + "\n";
    for (int f = 0; f < kFieldCount; ++f) {
      std::string value = Cp437ToUtf8(TrimRight(FieldOf(r, f)));
      text += std::string(kFields[f].key) + ":" + (value.empty() ? "" : " " + value) + "\n";
    }
  }
  return text;
}

std::string FormatQuestionSource(std::string_view fileBytes) {
  std::vector<QuestionRecord> records;
  for (size_t at = 0; at + kQuestionRecordLength <= fileBytes.size(); at += kQuestionRecordLength)
    records.push_back(DecodeQuestionRecord(fileBytes.substr(at)));
  return FormatRecordsAsSource(records);
}

WalkReport WalkQuestionNumbers(const std::vector<std::string>& numbers) {
  std::map<std::string, size_t> first;
  for (size_t i = 0; i < numbers.size(); ++i) first.emplace(Trim(numbers[i]), i);
  WalkReport report;
  while (report.lastReached < 999 && first.count(Decimal(report.lastReached + 1)))
    ++report.lastReached;
  report.hasQuestionOne = report.lastReached >= 1;
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::string key = Trim(numbers[i]);
    if (!IsWalkNumber(key))
      report.unreachable.push_back({i, UnreachableNumber::NotPlainNumber, 0});
    else if (first[key] != i)
      report.unreachable.push_back({i, UnreachableNumber::Duplicate, first[key]});
    else if (std::stoi(key) > report.lastReached)
      report.unreachable.push_back({i, UnreachableNumber::AfterGap, 0});
  }
  return report;
}

FileCheck CheckQuestionFile(std::string_view fileBytes) {
  FileCheck check;
  size_t count = fileBytes.size() / kQuestionRecordLength;
  size_t rest = fileBytes.size() % kQuestionRecordLength;
  std::vector<QuestionRecord> records;
  std::vector<std::string> numbers;
  for (size_t i = 0; i < count; ++i) {
    records.push_back(DecodeQuestionRecord(fileBytes.substr(i * kQuestionRecordLength)));
    numbers.push_back(records.back().number);
  }
  auto name = [&](size_t i) {
    return "record " + std::to_string(i + 1) + " (number " +
           Quoted(Cp437ToUtf8(TrimRight(numbers[i]))) + ")";
  };
  WalkReport walk = WalkQuestionNumbers(numbers);
  for (const UnreachableNumber& u : walk.unreachable)
    check.findings.push_back(name(u.index) + " is never shown: " +
                             UnreachableReason(u, Cp437ToUtf8(numbers[u.index]), walk.lastReached,
                                               "record " + std::to_string(u.earlier + 1)));
  size_t badLetters = 0;
  size_t tooLong = 0;
  for (size_t i = 0; i < count; ++i) {
    // The question as the screen shows it, without its surrounding blanks.
    size_t length = Trim(records[i].question).size();
    if (length > kQuestionLimit) {
      ++tooLong;
      check.findings.push_back(name(i) + ": the question is " + std::to_string(length) +
                               " characters long, the limit is " + std::to_string(kQuestionLimit) +
                               TooLongForItsRow());
    }
    if (IsAnswerLetter(Trim(records[i].correctLetter))) continue;
    ++badLetters;
    check.findings.push_back(name(i) + ": the correct letter " +
                             Quoted(Cp437ToUtf8(records[i].correctLetter)) +
                             " is not A, B, C or D, so every answer counts as wrong");
  }
  if (rest != 0)
    check.findings.push_back(std::to_string(rest) + " bytes after the last whole record are not " +
                             "a whole record of " + std::to_string(kQuestionRecordLength) +
                             " bytes and are never read");
  if (!walk.hasQuestionOne)
    check.findings.push_back("there is no question 1, so no game can start");
  check.ok = walk.hasQuestionOne && walk.unreachable.empty() && badLetters == 0 && tooLong == 0 &&
             rest == 0;
  check.summary = std::to_string(count) + " records; " +
                  (walk.hasQuestionOne
                       ? "questions 1 to " + std::to_string(walk.lastReached) + " are shown in turn"
                       : "no question 1") +
                  "; " + std::to_string(walk.unreachable.size()) + " never shown";
  if (badLetters) check.summary += "; " + std::to_string(badLetters) + " with a bad correct letter";
  if (tooLong) check.summary += "; " + std::to_string(tooLong) + " with a question too long";
  if (rest) check.summary += "; a partial record at the end";
  return check;
}
