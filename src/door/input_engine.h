// The input engine: the only place where the door reads keys, from the caller and the local
// keyboard at once, while it supervises the call (time, inactivity, carrier, status refresh,
// sysop keys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Result of the last GetInput ("-1" after a timeout, ESC when the sysop ended a chat).
extern std::string inputText;
// 1: the next GetInput that ends normally skips its closing line end.
extern int16_t suppressNewline;
// The last GetInput ended by its own timeout: the caller's idle spell goes on into the next one.
extern bool inputTimedOut;

void GetInput(int maxLength, int32_t timeoutSeconds, int echoFg, int echoBg, int autoEnter,
              std::string_view prompt, int promptFg, int promptBg, int promptRow, int promptCol,
              int echo);
// One character gives its code; a zero byte plus scan code gives scan code x 256.
int KeyCodeOf(std::string_view key);
// Time of day in seconds, 0-86399.
int32_t ClockSeconds();
