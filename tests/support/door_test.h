// Test fixture: an empty temporary door directory, the test machine, and a fresh door session on
// them (each test gets its own). A table test that needs a fresh session for each case declares
// its own `Door session(machine, Setup());` inside the loop (the fixture's `door` stays unhidden).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/door.h"
#include "support/temporary_directory.h"
#include "support/test_machine.h"

// How long the goodbye stays on a remote caller's screen before the door ends, in seconds.
constexpr double kGoodbyeHold = 1.0;

class DoorTest : public ::testing::Test {
 protected:
  DoorTest() = default;
  ~DoorTest() override;

  // The setup of a session on this test's door directory.
  DoorSetup Setup() const { return DoorSetup{.directory = dir, .commandTail = ""}; }

  // Runs the body as main does on a session; returns the exit code.
  static int Run(Door& session, const std::function<void()>& body);
  int Run(const std::function<void()>& body) { return Run(door, body); }

  // Writes a file in the door directory (bytes as given).
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Copies a file from tests/fixtures into the door directory.
  void CopyFixture(const std::string& fixture, const std::string& asName);

  // The text of a local screen row (1-25), 80 characters.
  std::string ScreenRow(int row) const;

  std::string dir = MakeTemporaryDirectory();  // the door directory
  TestMachine machine;
  Door door{machine, Setup()};
};

// Path of a file under tests/fixtures.
std::string FixturePath(const std::string& name);
