#include "os/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "os/hangup_signals.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// The shell reads its commands from a pipe the test writes; its output is thrown away.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    dir = MakeTemporaryDirectory();
    EXPECT_EQ(pipe2(commands, O_CLOEXEC), 0);
    output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  ~ShellTest() override {
    if (commands[1] >= 0) close(commands[1]);
    close(commands[0]);
    close(output);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Type(const std::string& text) {
    ASSERT_EQ(write(commands[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void EndOfInput() {
    close(commands[1]);
    commands[1] = -1;
  }

  std::string dir;
  int commands[2] = {-1, -1};
  int output = -1;
};

TEST_F(ShellTest, RunsUntilTheShellEnds) {
  Type("echo ran > " + dir + "/RAN\nexit\n");
  EndOfInput();
  EXPECT_EQ(RunInteractiveShell(commands[0], output), 0);
  EXPECT_TRUE(fs::exists(dir + "/RAN"));
}

TEST_F(ShellTest, AHangUpEndsTheShellThatWaitsForInput) {
  InstallHangupSignals();
  ClearHangupSignal();
  // The shell waits in `read` for a line that only comes when the fallback below gives up; a
  // hang-up must end it before it gets that far.
  Type("read line; echo reached > " + dir + "/REACHED\n");
  std::raise(SIGHUP);  // pending: blocked until the wait lets it through
  std::mutex mutex;
  std::condition_variable ended;
  bool returned = false;
  std::thread fallback([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::seconds(20), [&] { return returned; })) EndOfInput();
  });
  EXPECT_EQ(RunInteractiveShell(commands[0], output), 0);
  {
    std::lock_guard lock(mutex);
    returned = true;
  }
  ended.notify_one();
  fallback.join();
  EXPECT_TRUE(HangupSignalled());
  EXPECT_FALSE(fs::exists(dir + "/REACHED"));
  ClearHangupSignal();
}

}  // namespace
