// The harness every fuzz target shares: one input becomes a drop file in a scratch directory and
// a reader runs on it as start-up would run it, on a quiet machine with no caller and no console.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes as fileName in the scratch directory (the current directory from the first
// call on), starts from fresh program state with dropFilePath naming that file, and runs the
// body guarded, so that a file error or an end of the door is an ordinary outcome.
void FuzzReader(const uint8_t* data, size_t size, const char* fileName, void (*run)());
