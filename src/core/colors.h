// The PC text colours by name, as the door's calls give them (backgrounds use 0-7).
#pragma once

#include <cstdint>

enum Color : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// The attribute of the local screen's two status rows: black on light grey.
constexpr uint8_t kStatusAttr = 0x70;
