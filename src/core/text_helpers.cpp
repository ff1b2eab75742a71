#include "core/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::string TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Reads by hand and stops at the first byte that does not fit: " -12.5x" gives -12.5 and "1e3"
// gives 1. A blank between sign and digits gives 0.
double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    any = true;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value += (text[i] - '0') * scale;
      scale /= 10;
      any = true;
      ++i;
    }
  }
  // A lone sign or point has no digit and gives 0, while ".5" counts.
  if (!any) return 0;
  return negative ? -value : value;
}

// Rounds before comparing, so 32767.4 becomes 32767 and 40000 is held at 32767; the cast then sees
// only values that fit. In the default rounding mode a half goes to the even neighbour: 2.5 gives
// 2, 3.5 gives 4.
int16_t ClampInt16(double value) {
  double r = std::nearbyint(value);
  if (r > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (r < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(r);
}

int32_t ClampInt32(double value) {
  double r = std::nearbyint(value);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int16_t ToInt16(std::string_view text) {
  return ClampInt16(LeadingNumber(text));
}
int32_t ToInt32(std::string_view text) {
  return ClampInt32(LeadingNumber(text));
}

std::string NumericPrintForm(long long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

std::string Decimal(long long value) {
  return std::to_string(value);
}

// Longer numbers pass unchanged, and a minus sign counts as a character: 7 gives "07", -5 stays
// "-5".
std::string TwoDigits(int value) {
  std::string s = std::to_string(value);
  return s.size() < 2 ? "0" + s : s;
}

std::string HhMm(const LocalDateTime& when) {
  return TwoDigits(when.hour) + ":" + TwoDigits(when.minute);
}

std::string PadRight(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

std::string RightAlign(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

// A start of 0 or past the end gives an empty text, which also keeps substr from throwing;
// Mid("ABCDE", 2, 3) gives "BCD".
std::string Mid(std::string_view text, size_t start, size_t count) {
  if (start < 1 || start > text.size()) return "";
  return std::string(text.substr(start - 1, count));
}

std::string Right(std::string_view text, size_t count) {
  return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// A byte that is not an ASCII letter ends the word, so "o'NEIL 2nd" becomes "O'Neil 2Nd".
void ProperCase(std::string& text) {
  bool inWord = false;
  for (char& c : text) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter) {
      inWord = false;
      continue;
    }
    if (inWord) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    inWord = true;
  }
}
