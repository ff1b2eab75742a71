// A FidoNet-technology address, zone:net/node[.point][@domain], as the league's configuration and
// packets carry it. Pure: text in, address out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
  std::string domain;  // lower case; empty when the address names none
};

// The address, or nothing with why saying what is wrong. Zones run 1-4095 (the outbound names a
// zone in three hex digits), nets, nodes and points 0-65535, a domain 1-8 letters, digits, "-" or
// "_".
std::optional<FtnAddress> ParseFtnAddress(std::string_view text, std::string& why);
// "21:1/101", "21:1/101.2@fsxnet": no ".0" point, the domain when there is one.
std::string FormatFtnAddress(const FtnAddress& address);
// One system: zone, net, node and point alike, and the domains alike unless either names none.
bool SameSystem(const FtnAddress& a, const FtnAddress& b);
