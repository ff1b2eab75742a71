// The door's own 8 x 8 block-letter font for BigText.
#pragma once

#include <array>
#include <cstdint>

// The 8 x 8 glyph of a character 0-127: eight rows, top first, most significant bit leftmost.
// Characters 0-31 and above 127 are blank.
const std::array<uint8_t, 8>& BigFontGlyph(uint8_t ch);
