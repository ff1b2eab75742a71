// Test fixture: a fresh program state, a test machine installed, and an empty temporary door
// directory as the current directory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/test_machine.h"

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the body as main does; returns the exit code.
  int Run(const std::function<void()>& body);

  // Writes a file in the door directory (bytes as given).
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Copies a file from tests/fixtures into the door directory.
  void CopyFixture(const std::string& fixture, const std::string& asName);

  // The text of local screen row (1-25), 80 characters.
  static std::string ScreenRow(int row);

  TestMachine machine;
  std::string dir;  // the door directory

 private:
  std::string previousDir_;
};

// Path of a file under tests/fixtures.
std::string FixturePath(const std::string& name);
