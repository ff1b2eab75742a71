// Text files as the door reads them: lines end at CR LF or a lone LF, and a Ctrl-Z ends the
// text (whatever follows it, such as a SAUCE record, is not text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text of a file's bytes: everything before the first Ctrl-Z.
std::string_view TextPart(std::string_view bytes);
// Up to maxLines lines of the text, without their line ends.
std::vector<std::string> SplitTextLines(std::string_view bytes, size_t maxLines = SIZE_MAX);
