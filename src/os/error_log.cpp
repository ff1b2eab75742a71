#include "os/error_log.h"

#include <cstring>

#include "core/process_end.h"

void AppendToErrorLog(const DosFileSystem& files, std::string_view line) {
  TextFileWriter log(files.Path(kErrorLogName), TextFileWriter::Mode::Append);
  log.WriteLine(line);
  log.Close();
}

std::string TryAppendToErrorLog(const DosFileSystem& files, std::string_view line) {
  try {
    AppendToErrorLog(files, line);
  } catch (const DosError& error) {
    return error.detail +
           (error.systemError != 0 ? std::string(": ") + std::strerror(error.systemError) : "");
  }
  return "";
}
