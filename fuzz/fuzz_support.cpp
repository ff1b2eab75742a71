#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bbs/door_context.h"
#include "game/program_state.h"
#include "platform/machine.h"
#include "screen/error_trap.h"

namespace {

// A machine with a fixed date, a clock that only waits move, no console and no caller line.
class FuzzMachine : public Machine {
 public:
  LocalDateTime Now() override {
    return {1994, 12, 21, 10, 0, static_cast<int>(micros_ / 1000000 % 60)};
  }
  int64_t MonotonicMicros() override { return micros_; }
  void Sleep(int64_t micros) override { micros_ += micros; }
  void WaitForInput() override { micros_ += 1000000; }
  bool HasConsole() override { return false; }
  std::string ReadLocalKey() override { return ""; }
  void RenderLocalScreen() override {}
  void LocalBeep() override {}
  void RunShell() override {}
  CallerLine* OpenCallerLine(int, bool) override { return nullptr; }
  std::string GetEnv(const std::string&) override { return ""; }
  void Shutdown() override {}

 private:
  int64_t micros_ = 0;
};

FuzzMachine machine;

// The scratch directory, made once and entered; emptied before every input.
const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path scratch = [] {
    char pattern[] = "/tmp/kelvar-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::filesystem::path made = pattern;
    std::filesystem::current_path(made);
    return made;
  }();
  return scratch;
}

void EmptyDirectory(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    std::filesystem::remove_all(entry.path());
}

}  // namespace

void FuzzReader(const uint8_t* data, size_t size, const char* fileName, void (*run)()) {
  const std::filesystem::path& scratch = ScratchDirectory();
  EmptyDirectory(scratch);
  {
    std::ofstream out(scratch / fileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ResetProgramState();
  SetMachine(&machine);
  door.dropFilePath = fileName;
  RunGuarded(run);
  SetMachine(nullptr);
}
