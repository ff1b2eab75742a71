// Question packs of each format, from small fixtures written here: what is imported, what is
// skipped and why, and the summary line.
#include "game/question_pack.h"

#include <gtest/gtest.h>

#include <map>

#include "game/pack_build.h"
#include "game/question_source.h"

namespace {

struct Expected {
  std::string question;  // CP437
  std::array<std::string, 4> answers;
  char letter;
  std::string category;
};

struct Case {
  const char* name;
  PackFormat format;  // kUnknown: told from the bytes
  std::string bytes;
  std::string summary;
  std::vector<Expected> questions;  // all of them, in order
  std::vector<std::string> skips;   // each SkipLine, in order
};

// An Open Trivia question object in the default encoding; the right answer first.
std::string Otdb(const std::string& question, const std::string& right,
                 const std::string& wrong = R"("w1","w2","w3")",
                 const std::string& type = "multiple") {
  return R"({"type":")" + type +
         R"(","difficulty":"easy","category":"Test &amp; Co","question":")" + question +
         R"(","correct_answer":")" + right + R"(","incorrect_answers":[)" + wrong + "]}";
}

std::string Response(const std::vector<std::string>& objects) {
  std::string list;
  for (const std::string& o : objects) list += (list.empty() ? "" : ",") + o;
  return R"({"response_code":0,"results":[)" + list + "]}";
}

// The answers as the pack stores them: the right one at its letter, the wrong ones in order.
Expected Placed(const std::string& question, const std::string& right,
                std::vector<std::string> wrong, const std::string& category) {
  int letter = LetterFromQuestion(question);
  wrong.insert(wrong.begin() + letter, right);
  return {question,
          {wrong[0], wrong[1], wrong[2], wrong[3]},
          static_cast<char>('A' + letter),
          category};
}

// "answer X and answer Y are the same answer" for the first two answers alike but for case.
std::string SameTwice(const Expected& q) {
  for (int j = 1; j < 4; ++j)
    for (int i = 0; i < j; ++i)
      if (q.answers[i] != q.answers[j] && (q.answers[i] == "A" || q.answers[j] == "A") &&
          (q.answers[i] == "a" || q.answers[j] == "a"))
        return std::string("answer ") + char('A' + i) + " and answer " + char('A' + j) +
               " are the same answer";
  return "";
}

const std::string kCsvHeader = "question,A,B,C,D,correct,category\r\n";

std::vector<Case> Cases() {
  std::string q79(79, 'q'), a25(25, 'a');
  return {
      {"open trivia entities of every kind",
       PackFormat::kUnknown,
       Response(
           {Otdb("&quot;Caf&eacute;&quot; &amp; &lt;b&gt; it&#039;s &#x00BD; &deg;C?",
                 "M&uuml;ller"),
            Otdb("&ldquo;Typographic&rdquo; &lsquo;quotes&rsquo; &mdash; dash&hellip;&nbsp;end",
                 "AT&T"),
            Otdb("An entity &bogus; here?", "x")}),
       "2 imported, 1 skipped: 1 unreadable",
       {Placed("\"Caf\x82\" & <b> it's \xAB \xF8"
               "C?",
               "M\x81ller", {"w1", "w2", "w3"}, "Test & Co"),
        Placed("\"Typographic\" 'quotes' - dash... end", "AT&T", {"w1", "w2", "w3"}, "Test & Co")},
       {"question 3 skipped: question has an HTML entity not known here: &bogus;"}},
      {"open trivia base64 as a bare array",
       PackFormat::kUnknown,
       // {"type":"multiple","category":"History","question":"Who was first?",
       //  "correct_answer":"Adam","incorrect_answers":["Eve","Cain","Abel"]}
       R"([{"type":"bXVsdGlwbGU=","category":"SGlzdG9yeQ==","question":"V2hvIHdhcyBmaXJzdD8=",)"
       R"("correct_answer":"QWRhbQ==","incorrect_answers":["RXZl","Q2Fpbg==","QWJlbA=="]}])",
       "1 imported, 0 skipped",
       {Placed("Who was first?", "Adam", {"Eve", "Cain", "Abel"}, "History")},
       {}},
      {"open trivia url3986",
       PackFormat::kJson,
       Response(
           {R"({"type":"multiple","category":"Art","question":"Who%20painted%20%E2%80%9CGuernica%E2%80%9D%3F",)"
            R"("correct_answer":"Picasso","incorrect_answers":["Dal%C3%AD","Mir%C3%B3","Goya"]})"}),
       "1 imported, 0 skipped",
       {Placed("Who painted \"Guernica\"?", "Picasso", {"Dal\xA1", "Mir\xA2", "Goya"}, "Art")},
       {}},
      {"open trivia true/false and too few answers",
       PackFormat::kUnknown,
       Response({Otdb("The sky is blue.", "True", R"("False")", "boolean"),
                 Otdb("Two answers only?", "Yes", R"("No")")}),
       "0 imported, 2 skipped: 2 without four answers",
       {},
       {"question 1 skipped: a true/false question; the game asks four answers",
        "question 2 skipped: 2 answers; the game asks four"}},
      {"open trivia too long, and just fitting",
       PackFormat::kUnknown,
       Response({Otdb(q79, a25), Otdb(q79 + "Q", "a"), Otdb("Long answer?", a25 + "a")}),
       "1 imported, 2 skipped: 1 with a question over 79 characters, 1 with an answer over 25 "
       "characters",
       {Placed(q79, a25, {"w1", "w2", "w3"}, "Test & Co")},
       {"question 2 skipped: the question is 80 characters long, the limit is 79 (the question "
        "screen shows it on one row)",
        "question 3 skipped: answer " +
            std::string(1, static_cast<char>('A' + LetterFromQuestion("Long answer?"))) +
            " is 26 characters long, the limit is 25"}},
      {"open trivia characters CP437 lacks",
       PackFormat::kUnknown,
       Response({Otdb("Price in &euro;?", "1"), Otdb("Arrow &larr; here?", "2"),
                 Otdb("Pi is &pi;, \u00f1 and \u00fc stay", "3")}),
       "1 imported, 2 skipped: 2 with a character not in CP437",
       {Placed("Pi is \xE3, \xA4 and \x81 stay", "3", {"w1", "w2", "w3"}, "Test & Co")},
       {"question 1 skipped: the question: \"\u20ac\" (U+20AC) has no CP437 form",
        "question 2 skipped: the question: \"\u2190\" (U+2190) is a control byte on the caller's "
        "line"}},
      {"open trivia duplicates",
       PackFormat::kUnknown,
       Response({Otdb("What is it?", "x"), Otdb("  WHAT is  it ?", "y"),
                 Otdb("Same twice?", "a", R"("b","A","c")")}),
       "1 imported, 2 skipped: 1 with the same answer twice, 1 repeating an earlier question",
       {Placed("What is it?", "x", {"w1", "w2", "w3"}, "Test & Co")},
       {"question 2 skipped: the same question as question 1",
        "question 3 skipped: " + SameTwice(Placed("Same twice?", "a", {"b", "A", "c"}, ""))}},
      {"csv quoting",
       PackFormat::kUnknown,
       "\xEF\xBB\xBF" + kCsvHeader +
           "\"Commas, \"\"quotes\"\"\",\"a,1\",b,c,d,b,Fun\r\n"
           "\"A question\r\non two lines?\",a,b,c,d,D,\r\n"
           "\r\n"
           "Bare \"quote\",a,b,c,d,A,\r\n"
           "\"Closed\"then,a,b,c,d,A,\r\n"
           "Too few,a,b,c\r\n"
           "Bad letter,a,b,c,d,E,\r\n"
           "\"Never closed,a,b,c,d,A,\r\n",
       "2 imported, 5 skipped: 5 unreadable",
       {{"Commas, \"quotes\"", {"a,1", "b", "c", "d"}, 'B', "Fun"},
        {"A question on two lines?", {"a", "b", "c", "d"}, 'D', ""}},
       {"line 6 skipped: not CSV: a quote inside field 1, which does not start with one",
        "line 7 skipped: not CSV: text after the closing quote of field 1",
        "line 8 skipped: 4 fields, the header row has 7",
        "line 9 skipped: correct is \"E\", not a letter A to D",
        "line 10 skipped: not CSV: a quoted field is never closed"}},
      {"csv lengths, CP437 and duplicates",
       PackFormat::kCsv,
       "Correct,Question,A,B,C,D\n"
       "a," +
           q79 +
           "Q,a,b,c,d\n"
           "a,Answer?," +
           a25 +
           "a,b,c,d\n"
           "a,Snow \u2603?,a,b,c,d\n"
           "c,\u201cCurly\u201d \u2013 \u00bd,a,b,\u00e9,d\n"
           "a,\u201cCURLY\u201d - \u00bd,a,b,c,d\n"
           "a,Twice,x,y,X,z\n",
       "1 imported, 5 skipped: 1 with a character not in CP437, 1 with a question over 79 "
       "characters, 1 with an answer over 25 characters, 1 with the same answer twice, 1 repeating "
       "an earlier question",
       {{"\"Curly\" - \xAB", {"a", "b", "\x82", "d"}, 'C', ""}},
       {"line 2 skipped: the question is 80 characters long, the limit is 79 (the question screen "
        "shows it on one row)",
        "line 3 skipped: answer A is 26 characters long, the limit is 25",
        "line 4 skipped: the question: \"\u2603\" (U+2603) has no CP437 form",
        "line 6 skipped: the same question as line 5",
        "line 7 skipped: answer A and answer C are the same answer"}},
      {"text with categories and a duplicate",
       PackFormat::kUnknown,
       "# category: Space\n# difficulty: Easy\nquestion: Red planet?\nA: Venus\nB: Mars\nC: Io\n"
       "D: Moon\ncorrect: B\n\nquestion: RED  planet?\nA: a\nB: b\nC: c\nD: d\ncorrect: a\n",
       "1 imported, 1 skipped: 1 repeating an earlier question",
       {{"Red planet?", {"Venus", "Mars", "Io", "Moon"}, 'B', "Space"}},
       {"line 10 skipped: the same question as line 3"}},
  };
}

std::string Listing(const PackImport& pack) {
  std::string all;
  for (const std::string& f : pack.faults) all += "fault: " + f + "\n";
  for (const PackSkip& s : pack.skipped) all += SkipLine(s) + "\n";
  return all;
}

}  // namespace

TEST(QuestionPack, FixturesOfEachFormat) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    PackImport pack = ReadPack(c.bytes, c.format);
    ASSERT_TRUE(pack.faults.empty()) << Listing(pack);
    EXPECT_EQ(PackSummary(pack), c.summary) << Listing(pack);
    ASSERT_EQ(pack.questions.size(), c.questions.size()) << Listing(pack);
    for (size_t i = 0; i < c.questions.size(); ++i) {
      const PackQuestion& got = pack.questions[i];
      EXPECT_EQ(got.question, c.questions[i].question);
      EXPECT_EQ(got.answers, c.questions[i].answers);
      EXPECT_EQ('A' + got.correct, c.questions[i].letter);
      EXPECT_EQ(got.category, c.questions[i].category);
    }
    std::vector<std::string> skips;
    for (const PackSkip& s : pack.skipped) skips.push_back(SkipLine(s));
    EXPECT_EQ(skips, c.skips);
    // The same bytes give the same file.
    EXPECT_EQ(EncodeQuestionFile(NumberedRecords(ReadPack(c.bytes, c.format).questions)),
              EncodeQuestionFile(NumberedRecords(pack.questions)));
  }
}

TEST(QuestionPack, PacksUnusableAsAWhole) {
  struct Fault {
    std::string bytes;
    PackFormat format;
    std::string fault;
  };
  for (const Fault& f : std::vector<Fault>{
           {"{\"results\": [", PackFormat::kJson, "not JSON: parse error at line 1, column 14"},
           {"[1e999]", PackFormat::kJson, "not JSON: number overflow parsing '1e999'"},
           {R"({"response_code":1,"results":[]})", PackFormat::kJson, "response_code 1"},
           {R"({"questions":[]})", PackFormat::kJson, "no list of questions"},
           {"question,A,B,C,D\nq,a,b,c,d\n", PackFormat::kCsv, "no \"correct\" column"},
           {"question: q\nA: a\nB: b\nC: c\ncorrect: A\n", PackFormat::kText,
            "line 1: the question has no answer D line"},
           {"just some words\n", PackFormat::kUnknown, "name the format with --format"}}) {
    PackImport pack = ReadPack(f.bytes, f.format);
    ASSERT_EQ(pack.faults.size(), 1u) << f.bytes;
    EXPECT_NE(pack.faults[0].find(f.fault), std::string::npos) << pack.faults[0];
    EXPECT_TRUE(pack.questions.empty());
  }
}

TEST(QuestionPack, RightLettersAreSpreadEvenly) {
  std::map<int, int> counts;
  for (int i = 0; i < 4000; ++i)
    ++counts[LetterFromQuestion("Question number " + std::to_string(i) + "?")];
  for (int letter = 0; letter < 4; ++letter) {
    EXPECT_GT(counts[letter], 900) << letter;
    EXPECT_LT(counts[letter], 1100) << letter;
  }
}

TEST(QuestionPack, ExportKeepsCategoriesSoAPackRoundTrips) {
  PackImport pack = ReadPack(Cases()[0].bytes, PackFormat::kUnknown);
  ASSERT_EQ(pack.questions.size(), 2u);
  pack.questions[1].difficulty = "hard";
  std::string text = FormatPackSource(pack.questions);
  EXPECT_NE(text.find("# category: Test & Co\n# difficulty: easy\nnumber: 1\n"), std::string::npos)
      << text;
  PackImport again = ReadPack(text, PackFormat::kUnknown);
  ASSERT_TRUE(again.faults.empty()) << Listing(again);
  ASSERT_EQ(again.questions.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(again.questions[i].question, pack.questions[i].question);
    EXPECT_EQ(again.questions[i].answers, pack.questions[i].answers);
    EXPECT_EQ(again.questions[i].correct, pack.questions[i].correct);
    EXPECT_EQ(again.questions[i].category, pack.questions[i].category);
    EXPECT_EQ(again.questions[i].difficulty, pack.questions[i].difficulty);
  }
  // The text imports as a question file too, numbers and all.
  EXPECT_TRUE(ParseQuestionSource(text).problems.empty());
}

namespace {

NamedPack Pack(const std::string& name, const std::string& bytes) {
  return {name, ReadPack(bytes, PackFormat::kUnknown)};
}

// A CSV pack of n questions "<prefix> i?" in the category, the right answer at letter i % 4.
std::string CsvPack(const std::string& prefix, int n, const std::string& category) {
  std::string csv = kCsvHeader;
  for (int i = 0; i < n; ++i)
    csv += prefix + " " + std::to_string(i) + "?,a,b,c,d," + "ABCD"[i % 4] + "," + category + "\n";
  return csv;
}

}  // namespace

TEST(PackBuild, ThreePacksWithMaxAndSeed) {
  std::vector<std::string> objects;
  for (int i = 0; i < 30; ++i) objects.push_back(Otdb("Json " + std::to_string(i) + "?", "r"));
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "# category: Words\nquestion: Text " + std::to_string(i) +
            "?\nA: a\nB: b\nC: c\nD: d\ncorrect: C\n\n";
  // The CSV repeats two of the JSON questions, in another case.
  std::vector<NamedPack> packs = {
      Pack("a.json", Response(objects)),
      Pack("b.csv", CsvPack("Csv", 30, "Fun") + "JSON 3?,a,b,c,d,A,\n"
                                                "json   4?,a,b,c,d,A,\n"),
      Pack("c.txt", text)};
  ASSERT_EQ(packs[1].pack.questions.size(), 32u);
  BuildOptions options{.max = 50, .seed = "2027-01"};
  PoolBuild build = BuildFromPool(packs, options);
  EXPECT_EQ(build.pool, 90u);
  EXPECT_EQ(build.dropped, (std::vector<std::string>{
                               "b.csv: line 32 dropped: the same question as a.json question 4",
                               "b.csv: line 33 dropped: the same question as a.json question 5"}));
  ASSERT_EQ(build.records.size(), 50u);
  std::map<std::string, int> from;
  for (size_t i = 0; i < build.records.size(); ++i) {
    EXPECT_EQ(build.records[i].number, std::to_string(i + 1));
    ++from[build.records[i].question.substr(0, 4)];
  }
  // A random choice: some of every pack.
  EXPECT_EQ(from.size(), 3u);
  std::string bytes = EncodeQuestionFile(build.records);
  EXPECT_EQ(EncodeQuestionFile(BuildFromPool(packs, options).records), bytes);
  options.seed = "2027-02";
  EXPECT_NE(EncodeQuestionFile(BuildFromPool(packs, options).records), bytes);
  EXPECT_TRUE(CheckQuestionFile(bytes).ok);

  // Only the chosen categories and difficulties, in any case.
  PoolBuild words = BuildFromPool(packs, {.categories = {"words", "FUN"}});
  EXPECT_EQ(words.records.size(), 60u);
  EXPECT_EQ(words.filteredOut, 32u);  // the JSON, and two CSV questions without a category
  PoolBuild easy = BuildFromPool(packs, {.difficulties = {"Easy"}});
  EXPECT_EQ(easy.records.size(), 30u);
}

TEST(PackBuild, NeverMoreThanTheFileHolds) {
  std::vector<NamedPack> packs = {Pack("big.csv", CsvPack("Big", 1200, ""))};
  PoolBuild build = BuildFromPool(packs, {.max = 999});
  EXPECT_EQ(build.pool, 1200u);
  ASSERT_EQ(build.records.size(), 999u);
  EXPECT_EQ(build.records.back().number, "999");
  EXPECT_TRUE(CheckQuestionFile(EncodeQuestionFile(build.records)).ok);
}

TEST(QuestionPack, FormatToldFromTheBytes) {
  // A question file whose record would read as a CSV header naming a question column.
  std::string file = EncodeQuestionFile({{"1", "Which,", "question", "b", "c", "d", "A"}});
  struct Told {
    std::string bytes;
    PackFormat format;
  };
  for (const Told& t :
       std::vector<Told>{{"\xEF\xBB\xBF  [{\"type\":\"multiple\"}]", PackFormat::kJson},
                         {"\n{\"results\":[]}", PackFormat::kJson},
                         {"Category,Question,A,B,C,D,Correct\r\n", PackFormat::kCsv},
                         {"# my pack\nquestion: q\n", PackFormat::kText},
                         {"\n\nNumber: 1\n", PackFormat::kText},
                         {"hello,world\nq,a\n", PackFormat::kUnknown},
                         {file, PackFormat::kUnknown}})
    EXPECT_EQ(DetectPackFormat(t.bytes), t.format) << t.bytes;
}
