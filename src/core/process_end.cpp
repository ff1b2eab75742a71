#include "core/process_end.h"

#include <cerrno>
#include <utility>

void ThrowDosError(int number, std::string detail) {
  throw DosError{number, std::move(detail)};
}

void EndStartup() {
  throw ProcessEnd{kFatalExitCode};
}

int DosErrorNumberFor(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return 53;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return 70;
    case ENOTDIR:
      return 76;
    case EISDIR:
      return 75;
    case ENAMETOOLONG:
      return 64;
    case EMFILE:
    case ENFILE:
      return 67;
    case EIO:
      return 57;
    case ENXIO:
    case ENODEV:
      return 68;
    default:
      return 75;
  }
}
