#include "game/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "door/hang_up.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/process_end.h"

namespace {
// How long a node waits before it tries a lock another node holds again.
constexpr int64_t kRetryMicros = 20'000;
}  // namespace

FileLock::FileLock(int fd) : fd_(fd) {
  Acquire("locking a shared file");
}

FileLock::FileLock(const std::string& lockFileName) : ownsFd_(true) {
  std::string path = DosPath(lockFileName);
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowDosError(DosErrorNumberFor(errno), "opening the lock file " + path);
  try {
    Acquire("locking " + path);
  } catch (...) {
    close(fd_);
    throw;
  }
}

FileLock::~FileLock() {
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  fcntl(fd_, F_OFD_SETLK, &unlock);
  if (ownsFd_) close(fd_);
}

// While another node holds the lock, the door tries again after short pauses, which a hang-up
// ends at once: a caller who has gone ends the visit before anything of the change is written.
void FileLock::Acquire(const std::string& what) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file
  while (fcntl(fd_, F_OFD_SETLK, &lock) < 0) {
    if (errno != EAGAIN && errno != EACCES) ThrowDosError(DosErrorNumberFor(errno), what);
    TheMachine().Sleep(kRetryMicros);
    EndVisitIfHungUp();
  }
}
