// The PC character set (code page 437): every byte is a glyph, the control bytes 1-31 and 127
// included (smileys, card suits, arrows, the house). Conversions to and from Unicode and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The glyph of a byte (byte 0 is U+0000, shown blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The byte showing a character: ASCII (controls included) as itself, every other glyph of the
// table as its byte. False when the character has no CP437 form.
bool UnicodeToCp437(char32_t c, uint8_t& out);
// Decodes one UTF-8 character at pos; returns its length in bytes, 0 when the bytes there are
// malformed (overlong forms, surrogates, values past U+10FFFF or a character cut short) and when
// pos is at or past the end.
size_t DecodeUtf8(std::string_view in, size_t pos, char32_t& c);
// Appends the UTF-8 form of a character (U+0000 to U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);
// Every byte as the UTF-8 form of its glyph.
std::string Cp437ToUtf8(std::string_view bytes);
// UTF-8 text to CP437 bytes. False on malformed UTF-8 or a character with no CP437 form; badOffset
// is then the byte offset in `in` where that character starts, and `out` holds what came before.
bool Utf8ToCp437(std::string_view in, std::string& out, size_t& badOffset);
