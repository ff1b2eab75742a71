#include "game/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_files.h"
#include "platform/process_end.h"

FileLock::FileLock(int fd) : fd_(fd) {
  Acquire("locking a shared file");
}

FileLock::FileLock(const std::string& lockFileName) : ownsFd_(true) {
  std::string path = DosPath(lockFileName);
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowDosError(DosErrorNumberFor(errno), "opening the lock file " + path);
  Acquire("locking " + path);
}

FileLock::~FileLock() {
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  fcntl(fd_, F_OFD_SETLK, &unlock);
  if (ownsFd_) close(fd_);
}

void FileLock::Acquire(const std::string& what) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file
  int result;
  do {
    result = fcntl(fd_, F_OFD_SETLKW, &lock);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return;
  int saved = errno;
  if (ownsFd_) close(fd_);
  ThrowDosError(DosErrorNumberFor(saved), what);
}
