// Open Trivia Database JSON: an API response ({"response_code":0,"results":[...]}) or a bare array
// of its question objects, in any of its three encodings.
#include <nlohmann/json.hpp>

#include "core/text_helpers.h"
#include "game/pack_text.h"
#include "game/question_pack.h"

namespace {

using nlohmann::json;

// How the strings of a question are written: HTML entities (the default), encode=base64 or
// encode=url3986.
enum class Encoding { kEntities, kBase64, kUrl };

bool Base64Decode(std::string_view in, std::string& out) {
  out.clear();
  uint32_t bits = 0;
  int count = 0;
  size_t padding = 0;
  for (char c : in) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (v < 0 || padding) return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return (in.size() % 4 == 0 || padding == 0) && padding <= 2 && (in.size() - padding) % 4 != 1;
}

bool UrlDecode(std::string_view in, std::string& out) {
  out.clear();
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size() || hex(in[i + 1]) < 0 || hex(in[i + 2]) < 0) return false;
    out += static_cast<char>(hex(in[i + 1]) * 16 + hex(in[i + 2]));
    i += 2;
  }
  return true;
}

const json* Member(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string StringOr(const json* value) {
  return value && value->is_string() ? value->get<std::string>() : "";
}

// The encoding of one question: base64 when its type is written in base64, URL encoding when its
// question has no blank but a percent escape (every question has blanks), entities otherwise.
Encoding EncodingOf(const json& object) {
  std::string type = StringOr(Member(object, "type"));
  if (type == "bXVsdGlwbGU=" || type == "Ym9vbGVhbg==") return Encoding::kBase64;
  std::string question = StringOr(Member(object, "question"));
  if (question.find(' ') == std::string::npos && question.find('%') != std::string::npos)
    return Encoding::kUrl;
  return Encoding::kEntities;
}

class Decoder {
 public:
  explicit Decoder(Encoding encoding) : encoding_(encoding) {}

  // The text of a string value; false (with the reason kept) when it cannot be decoded.
  bool Text(const json* value, const char* what, std::string& out) {
    if (!value || !value->is_string()) {
      reason_ = std::string("no \"") + what + "\" text";
      return false;
    }
    const std::string& in = value->get_ref<const std::string&>();
    std::string unknown;
    switch (encoding_) {
      case Encoding::kBase64:
        if (!Base64Decode(in, out)) return Fail(std::string(what) + " is not base64");
        return true;
      case Encoding::kUrl:
        if (!UrlDecode(in, out)) return Fail(std::string(what) + " has a broken % escape");
        return true;
      default:
        if (!DecodeHtmlEntities(in, out, unknown))
          return Fail(std::string(what) + " has an HTML entity not known here: " + unknown);
        return true;
    }
  }

  const std::string& reason() const { return reason_; }

 private:
  bool Fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  Encoding encoding_;
  std::string reason_;
};

// One question object into the pack.
void ReadQuestion(PackImport& pack, const json& object, size_t index) {
  RawQuestion raw;
  raw.origin = "question " + std::to_string(index + 1);
  auto unreadable = [&](const std::string& why) {
    pack.skipped.push_back({raw.origin, SkipReason::kUnreadable, why});
  };
  if (!object.is_object()) return unreadable("not a question object");
  Decoder decoder(EncodingOf(object));
  std::string type, right;
  const json* typeValue = Member(object, "type");
  if (typeValue && !decoder.Text(typeValue, "type", type)) return unreadable(decoder.reason());
  if (!decoder.Text(Member(object, "question"), "question", raw.question) ||
      !decoder.Text(Member(object, "correct_answer"), "correct_answer", right))
    return unreadable(decoder.reason());
  if (const json* category = Member(object, "category"))
    if (!decoder.Text(category, "category", raw.category)) return unreadable(decoder.reason());
  if (const json* difficulty = Member(object, "difficulty"))
    if (!decoder.Text(difficulty, "difficulty", raw.difficulty))
      return unreadable(decoder.reason());
  const json* wrong = Member(object, "incorrect_answers");
  if (!wrong || !wrong->is_array()) return unreadable("no \"incorrect_answers\" list");
  raw.answers.push_back(right);
  for (const json& answer : *wrong) {
    std::string text;
    if (!decoder.Text(&answer, "incorrect_answers", text)) return unreadable(decoder.reason());
    raw.answers.push_back(std::move(text));
  }
  raw.correct = -1;
  raw.trueFalse = type == "boolean";
  AddQuestion(pack, std::move(raw));
}

// The parser's message without its exception prefix: "parse error at line 1, column 5: ...",
// "number overflow parsing '1e999'".
std::string ParseMessage(const json::exception& error) {
  std::string message = error.what();
  size_t close = message.find("] ");
  return close == std::string::npos ? message : message.substr(close + 2);
}

}  // namespace

PackImport ReadOpenTriviaPack(std::string_view bytes) {
  PackImport pack;
  json document;
  try {
    document = json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
  } catch (const json::exception& error) {  // a syntax error, or a number past a double
    pack.faults.push_back("not JSON: " + ParseMessage(error));
    return pack;
  }
  const json* list = &document;
  if (document.is_object()) {
    const json* code = Member(document, "response_code");
    if (code && code->is_number_integer() && code->get<long long>() != 0) {
      pack.faults.push_back("an Open Trivia response with response_code " +
                            std::to_string(code->get<long long>()) +
                            " (1 no results, 2 invalid parameter, 3 token not found, 4 token used "
                            "up, 5 too many requests): it holds no questions");
      return pack;
    }
    list = Member(document, "results");
  }
  if (!list || !list->is_array()) {
    pack.faults.push_back(
        "no list of questions: Open Trivia JSON is an array of questions or an object with a "
        "\"results\" array");
    return pack;
  }
  for (size_t i = 0; i < list->size(); ++i) ReadQuestion(pack, (*list)[i], i);
  return pack;
}
