// Small services of the local machine: pauses, big banner letters, the local backspace, colour
// attributes, the screen copy, the file test, the DOS version and name capitalisation. None of
// them sends anything to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

// Pauses units x 18 PC timer ticks (about 0.989 s a unit).
void Delay(int units);
// Draws text in 8 x 8 block letters of fill's first character (full block when fill is empty).
void BigText(std::string_view text, std::string_view fill, int row, int col, uint8_t attr);
// Steps the local cursor back one cell, blanks it and reports its position.
void LocalBackspace(int16_t& row, int16_t& col);
void PackAttr(int fg, int bg, uint8_t& attr);
void UnpackAttr(uint8_t attr, int& fg, int& bg);
// A copy of the local screen, 2000 cells: low byte the character, high byte the attribute.
using ScreenBuffer = std::array<uint16_t, 2000>;
void ScreenSave(ScreenBuffer& buffer);
bool FileExists(std::string_view name);
void DosVersion(int16_t& major, int16_t& minor);
void ProperCase(std::string& text);

// The 8 x 8 glyph of a character 0-127: eight rows, top first, most significant bit leftmost.
const std::array<uint8_t, 8>& BigFontGlyph(uint8_t ch);
