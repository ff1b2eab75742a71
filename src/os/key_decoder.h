// The sysop's keys as the door expects them: one CP437 character, or a zero byte plus the PC scan
// code for an extended key (F1-F10, arrows, Home, Alt+letter). The terminal library decodes the
// escape sequences; this turns what it reports into the door's form.
#pragma once

#include <string>

// The door's key for one key from the terminal library: `code` is a KEY_* code when
// `functionKey`, else a character (Unicode). `afterEscape` marks a character that arrived right
// after ESC (an Alt combination). Returns one CP437 character, or a zero byte plus the PC scan
// code; "" when the door has no use for the key (and for an Alt combination that is not
// Alt+letter).
std::string DoorKeyFor(int code, bool functionKey, bool afterEscape = false);

// The characters of an escape sequence the terminal library did not decode, as they follow
// "ESC [" or "ESC O": parameters and intermediates (" " to "?") go on, a final character ("@" to
// "~") ends it. Such a sequence is no key at all (a Home key that TERM describes otherwise) and
// goes nowhere, where its characters would otherwise be typed.
enum class SequenceChar { kGoesOn, kEnds, kNotPart };
SequenceChar UndecodedSequenceChar(int code);
