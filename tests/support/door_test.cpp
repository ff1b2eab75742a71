#include "support/door_test.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/program_state.h"
#include "platform/process_end.h"
#include "platform/text_screen.h"
#include "screen/error_trap.h"

namespace fs = std::filesystem;

void DoorTest::SetUp() {
  previousDir_ = fs::current_path().string();
  char pattern[] = "/tmp/kelvar-test-XXXXXX";
  dir = mkdtemp(pattern);
  fs::current_path(dir);
  ResetProgramState();
  SetMachine(&machine);
}

void DoorTest::TearDown() {
  SetMachine(nullptr);
  fs::current_path(previousDir_);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

int DoorTest::Run(const std::function<void()>& body) {
  // The guarded run treats every exception as a fatal error; the test machine's time limit is
  // carried past it to the test instead.
  bool overran = false;
  int exitCode = RunGuarded([&] {
    try {
      body();
    } catch (const VirtualTimeLimit&) {
      overran = true;
      throw ProcessEnd{kFatalExitCode};
    }
  });
  if (overran) throw VirtualTimeLimit{};
  return exitCode;
}

void DoorTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(fs::path(dir) / name, std::ios::binary);
  out << bytes;
}

std::string DoorTest::ReadFile(const std::string& name) const {
  std::ifstream in(fs::path(dir) / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool DoorTest::Exists(const std::string& name) const {
  return fs::exists(fs::path(dir) / name);
}

void DoorTest::CopyFixture(const std::string& fixture, const std::string& asName) {
  fs::copy_file(FixturePath(fixture), fs::path(dir) / asName, fs::copy_options::overwrite_existing);
}

std::string DoorTest::ScreenRow(int row) {
  std::string text;
  for (int col = 1; col <= TextScreen::kCols; ++col) text += char(localScreen.At(row, col).ch);
  return text;
}

std::string FixturePath(const std::string& name) {
  return std::string(KELVAR_SOURCE_DIR) + "/tests/fixtures/" + name;
}
