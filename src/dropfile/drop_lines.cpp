#include "dropfile/drop_lines.h"

#include "core/text_lines.h"

namespace {

// "1 line", "3 lines".
std::string LineCount(size_t count) {
  return Decimal(static_cast<long long>(count)) + (count == 1 ? " line" : " lines");
}

}  // namespace

DropLines::DropLines(std::string_view bytes, size_t maxLines)
    : lines_(SplitTextLines(bytes, maxLines)), maxLines_(maxLines) {}

std::string_view DropLines::Raw(size_t n) const {
  return n >= 1 && n <= lines_.size() ? std::string_view(lines_[n - 1]) : std::string_view();
}

std::optional<DropFileProblem> DropLines::CutShort(const std::string& path,
                                                   size_t minutesLine) const {
  if (lines_.size() >= minutesLine) return std::nullopt;
  return DropFileProblem{kInputPastEnd, path + " has " + LineCount(lines_.size()) +
                                            "; the caller's minutes left are on line " +
                                            Decimal(static_cast<long long>(minutesLine))};
}

void DropLines::KeepIn(DoorContext& ctx) const {
  for (size_t n = 1; n <= maxLines_ && n < ctx.lineText.size(); ++n) ctx.lineText[n] = Text(n);
  ctx.dropFileLines = static_cast<int16_t>(lines_.size());
}

void DropLinesWriter::Line(std::string_view text) {
  if (linesLeft_ == 0) return;
  --linesLeft_;
  bytes_.append(text);
  bytes_.append("\r\n");
}
