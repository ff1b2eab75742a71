#include "os/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/process_end.h"
#include "os/dos_files.h"
#include "os/hangup_signals.h"

FileLock::FileLock(int fd, const Pause& pause) : fd_(fd) {
  Acquire("locking a shared file", pause);
}

FileLock::FileLock(const std::string& lockFilePath, const Pause& pause) {
  // Made through a link only as any other file the door writes; never waiting in the open (a FIFO
  // there), and a hang-up ends any wait the file system makes.
  const std::string target = FileToWrite(lockFilePath);
  owned_.Reset(WithHangupsLetThrough([&] {
    return open(target.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  }));
  fd_ = owned_.Get();
  if (fd_ < 0) {
    int saved = errno;
    throw DosError{DosErrorNumberFor(saved), "opening the lock file " + lockFilePath, saved};
  }
  struct stat info {};
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
    ThrowDosError(kPathFileAccessError,
                  "opening the lock file " + lockFilePath + ", which is not a plain file");
  Acquire("locking " + lockFilePath, pause);
}

FileLock::~FileLock() {
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  fcntl(fd_, F_OFD_SETLK, &unlock);
}

// While another node holds the lock, the owner's pause runs between two tries; it may end the
// visit (by throwing) when the caller has hung up meanwhile.
void FileLock::Acquire(const std::string& what, const Pause& pause) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file
  while (fcntl(fd_, F_OFD_SETLK, &lock) < 0) {
    int saved = errno;
    if (saved != EAGAIN && saved != EACCES) throw DosError{DosErrorNumberFor(saved), what, saved};
    pause();
  }
}
