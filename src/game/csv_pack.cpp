// CSV as spreadsheets write it (RFC 4180): a header row naming the columns question, A, B, C, D,
// correct (the letter) and, if wanted, category and difficulty, in any order; fields in double
// quotes may hold commas, doubled quotes and line ends.
#include <array>
#include <optional>

#include "core/text_helpers.h"
#include "game/question_pack.h"

namespace {

struct CsvRow {
  std::vector<std::string> fields;
  size_t line = 0;    // where the row starts
  std::string fault;  // why the row cannot be read, when it cannot
};

// Splits the text into rows. A row with a quote out of place is kept with its fault, and reading
// goes on at the next line; an unclosed quote takes the rest of the text.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  bool Next(CsvRow& row) {
    if (pos_ >= text_.size()) return false;
    row = CsvRow{};
    row.line = line_;
    std::string field;
    bool quoted = false;  // this field opened with a quote
    bool inQuotes = false;
    bool closed = false;  // its closing quote has been read
    for (;;) {
      if (pos_ >= text_.size()) {
        if (inQuotes) row.fault = "a quoted field is never closed";
        row.fields.push_back(std::move(field));
        return true;
      }
      char c = text_[pos_++];
      if (inQuotes) {
        if (c == '\n') ++line_;
        if (c != '"') {
          field += c;
        } else if (pos_ < text_.size() && text_[pos_] == '"') {
          field += '"';
          ++pos_;
        } else {
          inQuotes = false;
          closed = true;
        }
        continue;
      }
      if (c == ',') {
        row.fields.push_back(std::move(field));
        field.clear();
        quoted = closed = false;
        continue;
      }
      if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') continue;
      if (c == '\n' || c == '\r') {
        ++line_;
        row.fields.push_back(std::move(field));
        return true;
      }
      if (c == '"' && field.empty() && !quoted) {
        quoted = inQuotes = true;
        continue;
      }
      if (row.fault.empty()) {
        if (closed)
          row.fault =
              "text after the closing quote of field " + std::to_string(row.fields.size() + 1);
        else if (c == '"')
          row.fault = "a quote inside field " + std::to_string(row.fields.size() + 1) +
                      ", which does not start with one";
      }
      field += c;
    }
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

enum Column { kQuestion, kA, kB, kC, kD, kCorrect, kCategory, kDifficulty, kColumns };
constexpr std::array<const char*, kColumns> kNames = {"question", "a",        "b",         "c", "d",
                                                      "correct",  "category", "difficulty"};

bool IsEmptyRow(const CsvRow& row) {
  for (const std::string& f : row.fields)
    if (!Trim(f).empty()) return false;
  return true;
}

}  // namespace

PackImport ReadCsvPack(std::string_view bytes) {
  PackImport pack;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  CsvReader reader(bytes);
  CsvRow header;
  if (!reader.Next(header) || !header.fault.empty()) {
    pack.faults.push_back("no header row" + (header.fault.empty() ? "" : ": " + header.fault));
    return pack;
  }
  std::array<std::optional<size_t>, kColumns> at;
  for (size_t i = 0; i < header.fields.size(); ++i)
    for (int c = 0; c < kColumns; ++c)
      if (Lower(Trim(header.fields[i])) == kNames[c] && !at[c]) at[c] = i;
  for (int c = kQuestion; c <= kCorrect; ++c) {
    if (at[c]) continue;
    pack.faults.push_back(
        "the header row has no \"" + std::string(kNames[c]) +
        "\" column (it names the columns question, A, B, C, D, correct and, if wanted, category "
        "and difficulty)");
    return pack;
  }
  CsvRow row;
  while (reader.Next(row)) {
    RawQuestion raw;
    raw.origin = "line " + std::to_string(row.line);
    if (row.fault.empty() && IsEmptyRow(row)) continue;
    if (!row.fault.empty()) {
      pack.skipped.push_back({raw.origin, SkipReason::kUnreadable, "not CSV: " + row.fault});
      continue;
    }
    if (row.fields.size() != header.fields.size()) {
      pack.skipped.push_back({raw.origin, SkipReason::kUnreadable,
                              std::to_string(row.fields.size()) + " fields, the header row has " +
                                  std::to_string(header.fields.size())});
      continue;
    }
    auto field = [&](int c) { return at[c] ? row.fields[*at[c]] : std::string(); };
    std::string letter = Upper(Trim(field(kCorrect)));
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'D') {
      pack.skipped.push_back({raw.origin, SkipReason::kUnreadable,
                              "correct is \"" + field(kCorrect) + "\", not a letter A to D"});
      continue;
    }
    raw.question = field(kQuestion);
    for (int c = kA; c <= kD; ++c) raw.answers.push_back(field(c));
    raw.correct = letter[0] - 'A';
    raw.category = Trim(field(kCategory));
    raw.difficulty = Trim(field(kDifficulty));
    AddQuestion(pack, std::move(raw));
  }
  return pack;
}
