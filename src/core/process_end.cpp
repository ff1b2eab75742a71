#include "core/process_end.h"

#include <cerrno>
#include <utility>

void ThrowDosError(ErrorNumber number, std::string detail) {
  throw DosError{number, std::move(detail)};
}

void EndStartup() {
  throw ProcessEnd{kFatalExitCode};
}

ErrorNumber DosErrorNumberFor(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return kFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOTDIR:
      return kPathNotFound;
    case EISDIR:
      return kPathFileAccessError;
    case ENAMETOOLONG:
      return kBadFileName;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    default:
      return kPathFileAccessError;
  }
}
