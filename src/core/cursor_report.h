// The terminal's answer to a cursor position request (ESC "[6n"): ESC "[" row ";" column "R".
#pragma once

#include <optional>
#include <string_view>

struct CursorPosition {
  int row = 0;
  int column = 0;
};

// The first complete report in bytes, skipping anything before it and any report whose numbers
// are empty or longer than four digits; nothing when none is complete yet.
std::optional<CursorPosition> FindCursorReport(std::string_view bytes);
