// TESSEL.ERR, the door's error log in the door directory: the error trap's lines and the notes of
// the game, the sysop's monitor and the league all go there, each line appended in one write.
#pragma once

#include <string>
#include <string_view>

#include "os/dos_files.h"

constexpr std::string_view kErrorLogName = "TESSEL.ERR";

// Appends one line (without its line end); throws DosError when the log cannot be written.
void AppendToErrorLog(const DosFileSystem& files, std::string_view line);
// The same for a writer that goes on without its line: why the line could not be appended, ""
// once it is in the log.
std::string TryAppendToErrorLog(const DosFileSystem& files, std::string_view line);
