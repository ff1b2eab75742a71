#include "os/command_interpreter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/process_end.h"
#include "core/text_helpers.h"

namespace {

const char kNoneCopied[] = "        0 file(s) copied";
const char kOneCopied[] = "        1 file(s) copied";

std::string NotCopied(const std::string& reason) {
  return reason + "\r\n" + kNoneCopied;
}

// What DOS says when a file cannot be written or removed.
std::string MessageForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Insufficient disk space";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return "Access denied";
    default:
      return "Write failure";
  }
}

std::string MessageForDosError(int number) {
  switch (number) {
    case kFileNotFound:
    case kPathNotFound:
      return "Path not found";
    case kDiskFull:
      return "Insufficient disk space";
    case kPermissionDenied:
      return "Access denied";
    default:
      return "Write failure";
  }
}

// A failed file operation in words: what it was doing, and why in the system's words.
std::string Described(const DosError& error) {
  return error.detail +
         (error.systemError != 0 ? ": " + std::string(strerror(error.systemError)) : "");
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CommandDelete(const DosFileSystem& files, std::string_view name) {
  std::string given = Trim(name);
  if (given.empty()) return "Required parameter missing";
  std::string path = files.Path(given);
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return "";
  return MessageForErrno(errno);
}

CopyOutcome CommandCopy(const DosFileSystem& files, std::string_view source,
                        std::string_view destination) {
  std::string sourceName = Trim(source);
  std::string destinationName = Trim(destination);
  if (sourceName.empty()) return {"Required parameter missing", false, "no file to copy is named"};

  std::string sourcePath = files.Path(sourceName);
  struct stat sourceInfo {};
  if (stat(sourcePath.c_str(), &sourceInfo) < 0 || !S_ISREG(sourceInfo.st_mode))
    return {NotCopied("File not found - " + sourceName), false, sourcePath + " is not there"};
  // With no destination DOS copies into the current directory (the door directory), which holds
  // the source itself.
  if (destinationName.empty())
    return {NotCopied("File cannot be copied onto itself"), false, "no destination is named"};

  std::string targetPath = files.Path(destinationName);
  struct stat targetInfo {};
  if (stat(targetPath.c_str(), &targetInfo) == 0 && S_ISDIR(targetInfo.st_mode))
    targetPath = files.Path(destinationName + "/" + LastComponent(sourcePath));
  if (stat(targetPath.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
      targetInfo.st_ino == sourceInfo.st_ino)
    return {NotCopied("File cannot be copied onto itself"), false,
            targetPath + " is the file itself"};

  std::string bytes;
  try {
    bytes = ReadFileBytes(sourcePath);
  } catch (const DosError& error) {
    return {NotCopied(error.number == kFileNotFound ? "File not found - " + sourceName
                                                    : MessageForDosError(error.number)),
            false, Described(error)};
  }
  try {
    ReplaceFileContents(targetPath, bytes, Devices::kWriteInto);
  } catch (const DosError& error) {
    return {NotCopied(MessageForDosError(error.number)), false, Described(error)};
  }
  return {kOneCopied, true, ""};
}
