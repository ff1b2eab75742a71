// The harness every fuzz target shares. Each input runs in a scratch directory (the current
// directory from the first input on, removed when the fuzzer exits) on the fuzz machine: a
// virtual clock that waiting and sleeping move forward at once, no console and no caller line
// unless the target scripts them, and a guarded run, so that a file error or an end of the door
// is an ordinary outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Starts one input: the scratch directory emptied, fresh program state, and the fuzz machine
// installed with its clock at 10:00:00 on 21 December 1994.
void FuzzBegin();
// Writes a file in the scratch directory.
void FuzzWriteFile(const std::string& name, std::string_view bytes);
// Moves the virtual clock to that time of day, later the same day or on the next.
void FuzzSetTime(int hour, int minute, int second);
int64_t FuzzElapsedMicros();

// Gives the machine a caller line. The caller sends each scripted byte gapMicros after the one
// before (the first after the start); once every scripted byte has been read the carrier drops,
// so a visit always ends when its bytes run out.
void FuzzOpenCallerLine();
void FuzzCallerSends(uint8_t byte, int64_t gapMicros = 0);
// Gives the machine a console; the sysop presses each key (one character, or a zero byte plus the
// scan code) gapMicros after the one before.
void FuzzLocalKey(const std::string& key, int64_t gapMicros = 0);
// A DOOR.SYS call as start-up leaves it, with the local display on and minutesLeft minutes
// left: a remote caller on the open caller line with the carrier watch armed, or a local one.
void FuzzStartVisit(int minutesLeft, bool ansi, bool remote);
// Everything sent to the caller since the last call.
std::string FuzzTakeSent();
// True once every scripted caller byte and local key has been taken.
bool FuzzScriptDone();

// Stops the fuzzer with the message when a property of the door does not hold.
void FuzzCheck(bool holds, const char* what);

// Checks that the local screen's cursor is on the screen and its text area is a valid range.
void FuzzCheckScreen();

// Runs the body as main does, then takes the machine away; returns the exit code.
int FuzzRun(const std::function<void()>& body);

// Writes the bytes as fileName, starts from fresh program state with dropFilePath naming that
// file, and runs the body guarded.
void FuzzReader(const uint8_t* data, size_t size, const char* fileName, void (*run)());
