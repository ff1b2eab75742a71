#include "game/question_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Block(const std::string& number, const std::string& question = "Q?",
                  const std::string& correct = "B", const std::string& answerA = "a") {
  return "number: " + number + "\nquestion: " + question + "\nA: " + answerA +
         "\nB: b\nC: c\nD: d\ncorrect: " + correct + "\n";
}

bool HasProblem(const ParsedSource& parsed, size_t line, const std::string& text) {
  for (const SourceProblem& p : parsed.problems)
    if (p.line == line && p.message.find(text) != std::string::npos) return true;
  return false;
}

std::string Listing(const ParsedSource& parsed) {
  std::string all;
  for (const SourceProblem& p : parsed.problems)
    all += std::to_string(p.line) + ": " + p.message + "\n";
  return all;
}

QuestionRecord Record(const std::string& number, const std::string& correct = "A") {
  return {number, "Question " + number, "one", "two", "three", "four", correct};
}

std::string FileOf(const std::vector<std::string>& numbers) {
  std::vector<QuestionRecord> records;
  for (const std::string& n : numbers) records.push_back(Record(n));
  return EncodeQuestionFile(records);
}

}  // namespace

TEST(QuestionSource, ReadsBlocksCommentsAndEitherCaseOfNames) {
  std::string text =
      "\xEF\xBB\xBF# a comment\r\n"
      "Number: 1\r\nQUESTION:  Two blanks keep one\r\na: Caf\xC3\xA9\r\nB: b\r\nc: c\r\n"
      "D: d   \r\n  # an indented comment\r\ncorrect: b\r\n\r\n\r\n" +
      Block("2");
  ParsedSource parsed = ParseQuestionSource(text);
  ASSERT_TRUE(parsed.problems.empty()) << Listing(parsed);
  ASSERT_EQ(parsed.records.size(), 2u);
  const QuestionRecord& r = parsed.records[0];
  EXPECT_EQ(r.number, "1");
  EXPECT_EQ(r.question, " Two blanks keep one");
  EXPECT_EQ(r.answerA, "Caf\x82");  // e acute in the PC character set
  EXPECT_EQ(r.answerD, "d");
  EXPECT_EQ(r.correctLetter, "b");
  EXPECT_EQ(parsed.lines, (std::vector<size_t>{2, 12}));
}

TEST(QuestionSource, ImportProblemsNameTheLineAndTheField) {
  struct Case {
    std::string source;
    size_t line;
    std::string message;
  };
  std::string q80(80, 'q'), a26(26, 'a');
  const Case cases[] = {
      {Block("1", q80), 2,
       "question is 80 characters long, the limit is 79 (shown from column 2, a longer question "
       "wraps to the next row)"},
      {Block("1", "Q?", "B", a26), 3, "answer A is 26 characters long, the limit is 25"},
      {Block("1", "Q?", "E"), 7, "correct: \"E\" is not one of the letters A, B, C, D"},
      {Block("1", "Q?", "AB"), 7, "is not one of the letters"},
      {"number: 1\nquestion: Q?\nA: a\nB: b\nD: d\ncorrect: A\n", 1, "no answer C line (C:)"},
      {"question: Q?\nA: a\nB: b\nC: c\nD: d\ncorrect: A\n", 1, "no number line"},
      {Block("1", "Snow\xE2\x98\x83man"), 2,
       "question: \"\xE2\x98\x83\" (U+2603) has no CP437 form at column 15"},
      {Block("1", "Q?", "B", "ab\xFF"), 3, "answer A: malformed UTF-8 at column 6"},
      // The left arrow's byte is an escape on the caller's line, the tab a control.
      {Block("1", "Go \xE2\x86\x90 left"), 2,
       "question: \"\xE2\x86\x90\" (U+2190) is a control byte on the caller's line at column 14"},
      {Block("1", "Q?", "B", "a\tb"), 3,
       "(U+0009) is a control byte on the caller's line at column 5"},
      {Block("0"), 1, "number \"0\" is not a whole number from 1 to 999"},
      {Block("1000"), 1, "number is 4 characters long, the limit is 3"},
      {Block("007"), 1, "number \"007\" is not a whole number"},
      {Block("x1"), 1, "number \"x1\" is not a whole number"},
      {Block("1", ""), 2, "question is empty"},
      {Block("1") + "\n" + Block("3"), 9, "question 3 is never shown: number 2 is missing"},
      {Block("1") + "\n" + Block("1"), 9, "the question at line 1 has the same number"},
      {Block("2"), 0, "there is no question 1"},
      {"", 0, "the source holds no questions"},
      {"number: 1\nnumber: 1\n", 2, "number given twice in one question (first at line 1)"},
      {"number 1\n", 1, "not a field line"},
      {"# only a comment\n" + Block("1") + "hint: none\n", 9, "not a field line"},
  };
  for (const Case& c : cases) {
    ParsedSource parsed = ParseQuestionSource(c.source);
    EXPECT_TRUE(HasProblem(parsed, c.line, c.message))
        << "expected at line " << c.line << ": " << c.message << "\nin:\n"
        << c.source << "\ngot:\n"
        << Listing(parsed);
  }
}

TEST(QuestionSource, ExportThenImportGivesTheSameBytes) {
  std::vector<QuestionRecord> written = {
      {"1", std::string(79, 'Q'), std::string(25, 'a'), "b", "c", "d", "C"},
      {"2", "Which sign is \xF8?", "Degree", "Caf\x82 \xC9\xCD\xBB", "\x01\x7F", "d", "a"},
  };
  std::string file = EncodeQuestionFile(written);
  // A record not written by the tool: number right-aligned, leading and trailing blanks.
  file += EncodeQuestionRecord({"  3", "  Indented?", " x ", "y", "z", "w", "D"});
  std::string source = FormatQuestionSource(file);
  ParsedSource parsed = ParseQuestionSource(source);
  ASSERT_TRUE(parsed.problems.empty()) << Listing(parsed) << source;
  EXPECT_EQ(EncodeQuestionFile(parsed.records), file) << source;
  EXPECT_NE(source.find("B: Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n"),
            std::string::npos);
  // A partial record at the end is left out, as the door never reads it.
  EXPECT_EQ(FormatQuestionSource(file + "12 partial"), source);
}

TEST(QuestionSource, CheckReportsEveryNumberTheWalkNeverReaches) {
  std::vector<std::string> upTo999;
  for (int n = 1; n <= 999; ++n) upTo999.push_back(std::to_string(n));
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    std::vector<std::string> findings;
  };
  std::vector<QuestionRecord> badLetter = {Record("1"), Record("2", "X")};
  auto withQuestion = [](const std::string& question) {
    return EncodeQuestionFile({{"1", question, "one", "two", "three", "four", "A"}});
  };
  const Case cases[] = {
      {"in turn", FileOf({"1", "2", "3"}), true, {}},
      {"any order, right-aligned", FileOf({"  3", "1", " 2 "}), true, {}},
      {"gap",
       FileOf({"1", "2", "4", "5"}),
       false,
       {"record 3 (number \"4\") is never shown: number 3 is missing",
        "record 4 (number \"5\") is never shown"}},
      {"duplicate",
       FileOf({"1", "2", " 2"}),
       false,
       {"record 3 (number \" 2\") is never shown: record 2 has the same number"}},
      {"999 then the walk wraps", FileOf(upTo999), true, {}},
      {"zero-padded",
       FileOf({"1", "007"}),
       false,
       {"record 2 (number \"007\") is never shown: the walk looks for 1, 2, 3"}},
      {"not a number", FileOf({"1", "x"}), false, {"record 2 (number \"x\") is never shown"}},
      {"no question 1",
       FileOf({"2", "3"}),
       false,
       {"there is no question 1", "record 1 (number \"2\") is never shown: number 1 is missing",
        "record 2 (number \"3\") is never shown"}},
      {"empty file", "", false, {"there is no question 1"}},
      {"partial record",
       FileOf({"1"}) + std::string(100, ' '),
       false,
       {"100 bytes after the last whole record"}},
      {"bad letter",
       EncodeQuestionFile(badLetter),
       false,
       {"record 2 (number \"2\"): the correct letter \"X\" is not A, B, C or D"}},
      {"an 80-character question",
       withQuestion(std::string(80, 'Q')),
       false,
       {"record 1 (number \"1\"): the question is 80 characters long, the limit is 79 (shown "
        "from column 2"}},
      {"79 characters after a leading blank", withQuestion(" " + std::string(79, 'Q')), true, {}},
  };
  for (const Case& c : cases) {
    FileCheck check = CheckQuestionFile(c.file);
    std::string all;
    for (const std::string& f : check.findings) all += f + "\n";
    EXPECT_EQ(check.ok, c.ok) << c.name << "\n" << all;
    EXPECT_EQ(check.findings.size(), c.findings.size()) << c.name << "\n" << all;
    for (const std::string& expected : c.findings)
      EXPECT_NE(all.find(expected), std::string::npos) << c.name << ": " << expected << "\n" << all;
  }
  EXPECT_EQ(CheckQuestionFile(FileOf(upTo999)).summary,
            "999 records; questions 1 to 999 are shown in turn; 0 never shown");
  EXPECT_EQ(CheckQuestionFile(FileOf({"1", "3"})).summary,
            "2 records; questions 1 to 1 are shown in turn; 1 never shown");
  EXPECT_EQ(CheckQuestionFile(withQuestion(std::string(80, 'Q'))).summary,
            "1 records; questions 1 to 1 are shown in turn; 0 never shown; 1 with a question too "
            "long");
}

TEST(QuestionSource, DemoQuestionsImportCleanlyAndAreAllReachable) {
  std::ifstream in(std::string(KELVAR_SOURCE_DIR) + "/data/questions.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  ParsedSource parsed = ParseQuestionSource(text.str());
  ASSERT_TRUE(parsed.problems.empty()) << Listing(parsed);
  EXPECT_GE(parsed.records.size(), 150u);
  FileCheck check = CheckQuestionFile(EncodeQuestionFile(parsed.records));
  EXPECT_TRUE(check.ok) << check.summary;
}
