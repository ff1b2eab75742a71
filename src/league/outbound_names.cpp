#include "league/outbound_names.h"

#include <cstdio>

namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

std::string OutboundNode::FlowFile(Flavour flavour) const {
  switch (flavour) {
    case Flavour::kHold:
      return Join(directory, base + ".hlo");
    case Flavour::kCrash:
      return Join(directory, base + ".clo");
    case Flavour::kNormal:
      break;
  }
  return Join(directory, base + ".flo");
}

std::string OutboundNode::BusyFlag() const {
  return Join(directory, base + ".bsy");
}

OutboundNode OutboundNodeFor(std::string_view outbound, const FtnAddress& own,
                             const FtnAddress& target) {
  std::string root(outbound);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string zoneDirectory;
  if (!target.domain.empty() && !own.domain.empty() && target.domain != own.domain) {
    size_t slash = root.find_last_of('/');
    std::string parent = slash == std::string::npos ? "" : root.substr(0, slash + 1);
    zoneDirectory = parent + target.domain + "." + Hex(static_cast<unsigned>(target.zone), 3);
  } else if (target.zone != own.zone) {
    zoneDirectory = root + "." + Hex(static_cast<unsigned>(target.zone), 3);
  } else {
    zoneDirectory = root;
  }
  std::string nodeName =
      Hex(static_cast<unsigned>(target.net), 4) + Hex(static_cast<unsigned>(target.node), 4);
  if (target.point == 0) return {zoneDirectory, nodeName};
  return {Join(zoneDirectory, nodeName + ".pnt"), Hex(static_cast<unsigned>(target.point), 8)};
}

std::vector<FlowLine> ParseFlowFile(std::string_view bytes) {
  std::vector<FlowLine> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    FlowLine parsed;
    char first = line.front();
    if (first == '^' || first == '-' || first == '#' || first == '~' || first == '!' ||
        first == '@') {
      parsed.mark = first;
      line.remove_prefix(1);
    }
    parsed.path = std::string(line);
    lines.push_back(std::move(parsed));
  }
  return lines;
}

std::string FormatFlowFile(const std::vector<FlowLine>& lines) {
  std::string bytes;
  for (const FlowLine& line : lines) {
    if (line.mark != ' ') bytes += line.mark;
    bytes += line.path;
    bytes += '\n';
  }
  return bytes;
}
