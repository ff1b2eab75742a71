// An exclusive advisory lock (fcntl, on the open file description) held for one scope, so that
// two nodes never interleave their changes to a shared file. While another holder has it, the
// lock is tried again after each call of the pause the owner gives: the door's pause sleeps on
// its machine and ends the visit when the caller has hung up meanwhile, before anything of the
// change is written.
#pragma once

#include <functional>
#include <string>

#include "os/unique_fd.h"

class FileLock {
 public:
  using Pause = std::function<void()>;
  // Waits for the lock on an open file.
  FileLock(int fd, const Pause& pause);
  // Opens (creating it when missing) a lock file at the path and waits for its lock.
  FileLock(const std::string& lockFilePath, const Pause& pause);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  void Acquire(const std::string& what, const Pause& pause);
  int fd_ = -1;
  UniqueFd owned_;  // the lock file this opened, closed after the unlock
};
