#include "game/pack_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "core/cp437.h"

namespace {

// The ISO 8859-1 references, in the order of their characters from U+00A0.
constexpr std::array<const char*, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The Greek letters from U+0391 and U+03B1 (U+03A2 is no letter; its lower-case place is the
// final sigma).
constexpr std::array<const char*, 25> kGreek = {
    "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",  "Theta", "Iota",
    "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",   "Rho",   "",
    "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega"};

struct Named {
  const char* name;
  char32_t c;
};

// The other references found in trivia text: punctuation, symbols, mathematics.
constexpr Named kOther[] = {
    {"quot", 0x22},     {"amp", 0x26},      {"apos", 0x27},     {"lt", 0x3C},
    {"gt", 0x3E},       {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},    {"circ", 0x2C6},
    {"tilde", 0x2DC},   {"sigmaf", 0x3C2},  {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},
    {"rlm", 0x200F},    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},
    {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},
    {"bdquo", 0x201E},  {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},
    {"hellip", 0x2026}, {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033},
    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"oline", 0x203E},  {"frasl", 0x2044},
    {"euro", 0x20AC},   {"trade", 0x2122},  {"larr", 0x2190},   {"uarr", 0x2191},
    {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},   {"part", 0x2202},
    {"nabla", 0x2207},  {"isin", 0x2208},   {"prod", 0x220F},   {"sum", 0x2211},
    {"minus", 0x2212},  {"radic", 0x221A},  {"infin", 0x221E},  {"cap", 0x2229},
    {"int", 0x222B},    {"asymp", 0x2248},  {"ne", 0x2260},     {"equiv", 0x2261},
    {"le", 0x2264},     {"ge", 0x2265},     {"loz", 0x25CA},    {"spades", 0x2660},
    {"clubs", 0x2663},  {"hearts", 0x2665}, {"diams", 0x2666}};

bool LookUp(std::string_view name, char32_t& c) {
  for (size_t i = 0; i < kLatin1.size(); ++i)
    if (name == kLatin1[i]) return c = 0xA0 + static_cast<char32_t>(i), true;
  for (size_t i = 0; i < kGreek.size(); ++i) {
    if (*kGreek[i] == '\0') continue;
    std::string_view upper = kGreek[i];
    if (name == upper) return c = 0x391 + static_cast<char32_t>(i), true;
    std::string lower(upper);
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    if (name == lower) return c = 0x3B1 + static_cast<char32_t>(i), true;
  }
  for (const Named& n : kOther)
    if (name == n.name) return c = n.c, true;
  return false;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character a numeric reference's digits name; false when they name none.
bool NumericCharacter(std::string_view digits, char32_t& c) {
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t value = 0;
  for (char d : digits) {
    int v = d >= '0' && d <= '9'   ? d - '0'
            : d >= 'a' && d <= 'f' ? d - 'a' + 10
            : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                   : 99;
    if (v >= base) return false;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(v);
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  c = value;
  return true;
}

bool IsBlank(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsInvisible(char32_t c) {
  return c == 0xAD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

// The ASCII form of typographic punctuation; null for any other character.
const char* AsciiForm(char32_t c) {
  switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x00B4:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2026:
      return "...";
    default:
      return nullptr;
  }
}

std::string CodePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The glyphs of the bytes a caller's terminal takes as controls (the left arrow is an escape, the
// bullet a bell, the note a line end) never reach its screen as glyphs.
bool IsLineControl(uint8_t b) {
  return (b >= 0x07 && b <= 0x0F) || b == 0x1B;
}

ShownText Fault(ShownText::Fault fault, std::string reason) {
  ShownText shown;
  shown.fault = fault;
  shown.reason = std::move(reason);
  return shown;
}

}  // namespace

bool DecodeHtmlEntities(std::string_view in, std::string& out, std::string& unknown) {
  out.clear();
  size_t pos = 0;
  while (pos < in.size()) {
    size_t amp = in.find('&', pos);
    if (amp == std::string_view::npos) break;
    out.append(in.substr(pos, amp - pos));
    size_t end = amp + 1;
    bool numeric = end < in.size() && in[end] == '#';
    if (numeric) ++end;
    while (end < in.size() && IsAlnum(in[end]) && end - amp < 40) ++end;
    std::string_view name = in.substr(amp + 1 + numeric, end - amp - 1 - numeric);
    if (end >= in.size() || in[end] != ';' || name.empty()) {
      out += '&';  // a plain ampersand
      pos = amp + 1;
      continue;
    }
    char32_t c = 0;
    if (!(numeric ? NumericCharacter(name, c) : LookUp(name, c))) {
      unknown = std::string(in.substr(amp, end + 1 - amp));
      return false;
    }
    AppendUtf8(out, c);
    pos = end + 1;
  }
  if (pos < in.size()) out.append(in.substr(pos));
  return true;
}

ShownText ToShownText(std::string_view utf8) {
  std::string bytes;
  bool blank = false;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    size_t length = DecodeUtf8(utf8, pos, c);
    if (length == 0)
      return Fault(ShownText::kUnreadable, "malformed UTF-8 at byte " + std::to_string(pos + 1));
    std::string_view character = utf8.substr(pos, length);
    pos += length;
    if (IsBlank(c)) {
      blank = !bytes.empty();
      continue;
    }
    if (IsInvisible(c)) continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      return Fault(ShownText::kUnreadable, "a control character (" + CodePoint(c) + ")");
    if (blank) bytes += ' ';
    blank = false;
    if (const char* ascii = AsciiForm(c)) {
      bytes += ascii;
      continue;
    }
    uint8_t b = 0;
    if (!UnicodeToCp437(c, b))
      return Fault(ShownText::kNotCp437,
                   "\"" + std::string(character) + "\" (" + CodePoint(c) + ") has no CP437 form");
    if (IsLineControl(b))
      return Fault(ShownText::kNotCp437, "\"" + std::string(character) + "\" (" + CodePoint(c) +
                                             ") is a control byte on the caller's line");
    bytes += static_cast<char>(b);
  }
  ShownText shown;
  shown.bytes = std::move(bytes);
  return shown;
}

std::string OneLine(std::string_view text) {
  std::string line;
  bool blank = false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

std::string DuplicateKey(std::string_view cp437) {
  std::string key;
  for (char c : cp437) {
    if (c == ' ') continue;
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}
