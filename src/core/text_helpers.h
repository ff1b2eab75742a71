// Small text routines shared by every layer: trimming, case, the leading-number parse and the
// numeric print form that the door's files and screens use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/local_date_time.h"

// Leading and trailing blanks (byte 32) removed.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// ASCII case changes; bytes above 127 are left alone.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

// The leading decimal number of a text: blanks skipped, an optional sign, the longest run of
// digits (a decimal fraction rounds to the nearest integer). Anything unparsable gives 0.
double LeadingNumber(std::string_view text);

// The leading number clamped to the range of a 16-bit or 32-bit field, rounded to nearest.
int16_t ToInt16(std::string_view text);
int32_t ToInt32(std::string_view text);
int16_t ClampInt16(double value);
int32_t ClampInt32(double value);

// A number in the print form of the door's logs and pictures: a sign position (blank or "-"),
// the digits and one trailing blank, so 5 gives " 5 " and -3 gives "-3 ".
std::string NumericPrintForm(long long value);

// Decimal digits with a leading "-" when negative and no blanks.
std::string Decimal(long long value);

// Two-digit zero-padded decimal.
std::string TwoDigits(int value);

// HH:MM, the time of day as the door shows it and writes it into drop files and bulletins.
std::string HhMm(const LocalDateTime& when);

// Text padded with blanks on the right (or cut) to exactly width characters.
std::string PadRight(std::string_view text, size_t width);

// Number right-aligned in a field of width characters (never cut).
std::string RightAlign(std::string_view text, size_t width);

// Characters from (1-based) start, as many as there are.
std::string Mid(std::string_view text, size_t start, size_t count = std::string_view::npos);
// The last count characters (the whole text when it is shorter).
std::string Right(std::string_view text, size_t count);
bool EndsWith(std::string_view text, std::string_view ending);

// Every word (a run of ASCII letters) with its first letter upper-cased and the rest lower-cased.
void ProperCase(std::string& text);
