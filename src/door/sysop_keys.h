// The sysop's keys at the local console: time and level, toggles, display switch, chat, shell and
// dropping the caller.
#pragma once

#include <cstdint>

#include "screen/machine_services.h"

// 1 while a sysop chat runs.
extern int16_t chatActive;

void HandleSysopKey(int code);
void SysopChat();
void SysopShell();
// Repaints a saved screen (rows 1-23) on both sides.
void ScreenRestore(const ScreenBuffer& buffer);

// Key codes as KeyCodeOf gives them.
namespace SysopKey {
constexpr int kUp = 18432;
constexpr int kDown = 20480;
constexpr int kLeft = 19200;
constexpr int kRight = 19712;
constexpr int kEscape = 27;
constexpr int kHome = 18176;
constexpr int kF3 = 15616;
constexpr int kF4 = 15872;
constexpr int kF5 = 16128;
constexpr int kF7 = 16640;
constexpr int kF8 = 16896;
constexpr int kF9 = 17152;
constexpr int kF10 = 17408;
constexpr int kAltX = 11520;
constexpr int kAltN = 12544;
}  // namespace SysopKey
