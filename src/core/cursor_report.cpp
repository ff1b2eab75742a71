#include "core/cursor_report.h"

#include <cstddef>

namespace {

constexpr size_t kMostDigits = 4;

// Reads a decimal of one to kMostDigits digits at bytes[at]; moves at past the digits read.
std::optional<int> Number(std::string_view bytes, size_t& at) {
  size_t from = at;
  int value = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    value = value * 10 + (bytes[at] - '0');
    if (++at - from > kMostDigits) return std::nullopt;
  }
  if (at == from) return std::nullopt;
  return value;
}

}  // namespace

std::optional<CursorPosition> FindCursorReport(std::string_view bytes) {
  for (size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    size_t at = start + 2;
    std::optional<int> row = Number(bytes, at);
    if (!row || at >= bytes.size() || bytes[at] != ';') continue;
    ++at;
    std::optional<int> column = Number(bytes, at);
    if (column && at < bytes.size() && bytes[at] == 'R') return CursorPosition{*row, *column};
  }
  return std::nullopt;
}
