#include "league/ftn_address.h"

#include <cctype>

#include "core/text_helpers.h"

namespace {

// Reads a decimal number at pos up to max; false when there is none or it is too large.
bool ReadNumber(std::string_view text, size_t& pos, int max, int& out) {
  size_t start = pos;
  long value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    if (value > max) return false;
    ++pos;
  }
  if (pos == start) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text, std::string& why) {
  FtnAddress address;
  size_t pos = 0;
  auto fail = [&](const std::string& what) {
    why =
        "\"" + std::string(text) + "\" is not an address (zone:net/node[.point][@domain]): " + what;
    return std::nullopt;
  };
  if (!ReadNumber(text, pos, 4095, address.zone) || address.zone == 0)
    return fail("the zone must be 1-4095");
  if (pos >= text.size() || text[pos++] != ':') return fail("no \":\" after the zone");
  if (!ReadNumber(text, pos, 65535, address.net)) return fail("the net must be 0-65535");
  if (pos >= text.size() || text[pos++] != '/') return fail("no \"/\" after the net");
  if (!ReadNumber(text, pos, 65535, address.node)) return fail("the node must be 0-65535");
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!ReadNumber(text, pos, 65535, address.point)) return fail("the point must be 0-65535");
  }
  if (pos < text.size() && text[pos] == '@') {
    ++pos;
    std::string_view domain = text.substr(pos);
    if (domain.empty() || domain.size() > 8) return fail("the domain must be 1-8 characters");
    for (char c : domain) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
        return fail("the domain may hold only letters, digits, \"-\" and \"_\"");
      address.domain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    pos = text.size();
  }
  if (pos != text.size()) return fail("\"" + std::string(text.substr(pos)) + "\" after the node");
  return address;
}

std::string FormatFtnAddress(const FtnAddress& address) {
  std::string text =
      Decimal(address.zone) + ":" + Decimal(address.net) + "/" + Decimal(address.node);
  if (address.point != 0) text += "." + Decimal(address.point);
  if (!address.domain.empty()) text += "@" + address.domain;
  return text;
}

bool SameSystem(const FtnAddress& a, const FtnAddress& b) {
  if (a.zone != b.zone || a.net != b.net || a.node != b.node || a.point != b.point) return false;
  return a.domain.empty() || b.domain.empty() || a.domain == b.domain;
}
