#include "core/text_lines.h"

namespace {
constexpr char kCtrlZ = 26;
}  // namespace

std::string_view TextPart(std::string_view bytes) {
  return bytes.substr(0, bytes.find(kCtrlZ));
}

std::vector<std::string> SplitTextLines(std::string_view bytes, size_t maxLines) {
  std::string_view text = TextPart(bytes);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size() && lines.size() < maxLines) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    // Only the CR of a CR LF belongs to the line end; a lone CR is part of the line.
    if (end > pos && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = next;
  }
  return lines;
}
