#include "support/door_test.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/process_end.h"

namespace fs = std::filesystem;

DoorTest::~DoorTest() {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

int DoorTest::Run(Door& session, const std::function<void()>& body) {
  // The guarded run treats every exception as a fatal error; the test machine's time limit is
  // carried past it to the test instead.
  bool overran = false;
  int exitCode = session.RunGuarded([&] {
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

std::string DoorTest::ScreenRow(int row) const {
  std::string text;
  for (int col = 1; col <= TextScreen::kCols; ++col)
    text += char(door.terminal.screen.At(row, col).ch);
  return text;
}

std::string FixturePath(const std::string& name) {
  return std::string(KELVAR_SOURCE_DIR) + "/tests/fixtures/" + name;
}
