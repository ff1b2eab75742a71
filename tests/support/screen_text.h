// Reading the local screen in tests: a row as text, trailing blanks dropped.
#pragma once

#include <string>

#include "core/text_screen.h"

inline std::string ScreenRowText(const TextScreen& screen, int row) {
  std::string text;
  for (int col = 1; col <= TextScreen::kCols; ++col) text += char(screen.At(row, col).ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
