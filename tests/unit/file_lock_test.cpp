#include "os/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/process_end.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

struct VisitEnded {};

// Open file descriptions of their own conflict like two nodes do, even in one process.
class FileLockTest : public ::testing::Test {
 protected:
  ~FileLockTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string dir = MakeTemporaryDirectory();
  std::string lockPath = dir + "/PLAYERS.LCK";
};

TEST_F(FileLockTest, ALockHeldElsewhereIsTriedAgainAfterEachPause) {
  auto other = std::make_unique<FileLock>(lockPath, [] { FAIL() << "a free lock paused"; });
  EXPECT_TRUE(fs::exists(lockPath));  // created when missing
  int pauses = 0;
  FileLock mine(lockPath, [&] {
    if (++pauses == 3) other.reset();  // the other node is done
  });
  EXPECT_EQ(pauses, 3);
}

TEST_F(FileLockTest, APauseThatEndsTheVisitEndsTheWait) {
  FileLock other(lockPath, [] {});
  int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int pauses = 0;
  EXPECT_THROW(FileLock(fd,
                        [&] {
                          ++pauses;
                          throw VisitEnded{};
                        }),
               VisitEnded);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);  // an open file the owner gave stays open
  close(fd);
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeIs53) {
  try {
    FileLock lock(dir + "/nodir/PLAYERS.LCK", [] {});
    ADD_FAILURE() << "locked a file in a missing directory";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, 53);
    EXPECT_NE(error.detail.find("nodir/PLAYERS.LCK"), std::string::npos);
  }
}

}  // namespace
