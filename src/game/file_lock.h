// An exclusive advisory lock (fcntl, on the open file description) held for one scope, so that
// two nodes never interleave their changes to a shared file. A caller who hangs up while the door
// waits for the lock ends the visit down the carrier-loss path.
#pragma once

#include <string>

class FileLock {
 public:
  // Waits for the lock on an open file.
  explicit FileLock(int fd);
  // Opens (creating it when missing) a lock file by its DOS name and waits for its lock.
  explicit FileLock(const std::string& lockFileName);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  void Acquire(const std::string& what);
  int fd_ = -1;
  bool ownsFd_ = false;
};
