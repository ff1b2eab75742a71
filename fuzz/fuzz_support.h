// The harness every fuzz target shares. Each input runs on a fresh test machine (the one the tests
// use: a virtual clock that waiting and sleeping move forward at once, here with no console and no
// caller line unless the target scripts them) and a fresh door session on a scratch door
// directory, emptied for each input and removed when the fuzzer exits. The run is guarded, so that
// a file error or an end of the door is an ordinary outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/text_screen.h"
#include "door/door.h"

// Starts one input: the scratch directory emptied, a fresh machine with its clock at 10:00:00 on
// 21 December 1994, and a fresh session on them.
void FuzzBegin();
// The session of the input begun last.
Door& FuzzDoor();
// Writes a file in the scratch directory.
void FuzzWriteFile(const std::string& name, std::string_view bytes);
// Moves the virtual clock to that time of day, later the same day or on the next.
void FuzzSetTime(int hour, int minute, int second);

// The caller sends each scripted byte gapMicros after the one before (the first after the start).
// The carrier drops a second after the last one comes due (a second after the start when there
// is none), so a visit always ends when its bytes run out.
void FuzzCallerSends(uint8_t byte, int64_t gapMicros = 0);
// Gives the machine a console; the sysop presses each key (one character, or a zero byte plus the
// scan code) gapMicros after the one before.
void FuzzLocalKey(const std::string& key, int64_t gapMicros = 0);
// The session as start-up leaves a DOOR.SYS call, with the local display on and minutesLeft
// minutes left: a remote caller on the open caller line with the carrier watch armed, or a local
// one.
void FuzzStartVisit(int minutesLeft, bool ansi, bool remote);
// Everything sent to the caller since the last call.
std::string FuzzTakeSent();
// True once every scripted caller byte and local key has been taken.
bool FuzzScriptDone();

// Stops the fuzzer with the message when a property of the door does not hold.
void FuzzCheck(bool holds, const char* what);

// Checks that the screen's cursor is on the screen and its text area is a valid range.
void FuzzCheckScreen(const TextScreen& screen);

// Runs the body on the session as main does; returns the exit code.
int FuzzRun(const std::function<void()>& body);
