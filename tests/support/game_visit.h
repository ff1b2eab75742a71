// Helpers for the game's tests: a remote ANSI caller connected without start-up, the door
// directory a game needs, and the bytes a visit sent with the escape sequences taken out.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/question_record.h"
#include "game/trivia.h"
#include "support/connected_caller.h"
#include "support/door_test.h"

// A remote caller (on standard I/O with an ANSI terminal unless said) named as start-up leaves
// the door.
inline void ConnectRemoteCaller(Door& door, const CallerConnection& connection = {}) {
  door.ctx.fullName = "JOHN SMITH";
  door.ctx.bbsName = "The Test BBS";
  door.ctx.sysopName = "Sam Sysop";
  door.identity.title = "KELVAR TRIVIA ";
  door.identity.version = "Version 1.0";
  door.identity.shortName = "QUIZMO1";
  door.ctx.minutesLeftAtEntry = 999;
  door.ctx.timeLeft = 999;
  ConnectCaller(door, connection);
}

// The caller's terminal answers the door's probes as a CP437 ANSI terminal does: the ANSI probe
// at 0.5 s, the charset question (the cursor after three characters) at 2.1 s.
inline void AnswerTerminalProbes(TestMachine& machine) {
  machine.CallerSends("\x1b[1;1R", 0.5);
  machine.CallerSends("\x1b[1;4R", 2.1);
}

// Text as a terminal shows it: escape sequences (ESC [ ... letter) and NUL bytes removed.
inline std::string WithoutSequences(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
      continue;
    }
    if (bytes[i] != '\0') text += bytes[i];
  }
  return text;
}

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Questions 1..count: question n asks "Question n?" and its correct letter is letters[n-1] when
// given, else "A".
inline std::string QuestionFileBytes(int count, const std::string& letters = "") {
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    std::string letter = static_cast<size_t>(n) <= letters.size() ? letters.substr(n - 1, 1) : "A";
    std::string q = std::to_string(n);
    bytes +=
        EncodeQuestionRecord({q, "Question " + q + "?", "Answer " + q + "a", "Answer " + q + "b",
                              "Answer " + q + "c", "Answer " + q + "d", letter});
  }
  return bytes;
}

class GameDoorTest : public DoorTest {
 protected:
  Trivia trivia{door};

  // SYSOP.CFG (bulletin copies into BULLETINS\), the question file and one-line screen files that
  // name themselves.
  void WriteGameDirectory(const std::string& questions) {
    WriteFile("SYSOP.CFG", "BULLETINS\r\nBULLETINS\\PLAIN.BLT\r\n\r\n\r\n\r\n");
    WriteFile("KELVAR.DAT", questions);
    for (const char* screen : {"QT01", "0009", "0002", "HELP", "0006", "0005"})
      WriteFile(std::string(screen) + ".DAT", std::string("[") + screen + " screen]\x1a");
  }
  // A remote visit: a DOOR.SYS for JOHN SMITH and the configuration file that names it.
  void PrepareRemoteVisit() {
    WriteFile("DOOR.SYS", ReadFixture("dropfiles/door.sys"));
    WriteFile("DOOR.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
    door.SetCommandTail("DOOR.CFG /FD");
  }
  static std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Runs a visit until it ends, or until it waits past the virtual time limit; true when it ended.
template <typename RunBody>
bool RunsToItsEnd(RunBody&& run) {
  try {
    run();
    return true;
  } catch (const VirtualTimeLimit&) {
    return false;
  }
}

// A remote DOOR.SYS visit of three questions (answers A, B, C) on 21 December 1994, 10:11:12.
class ThreeQuestionVisitTest : public GameDoorTest {
 protected:
  void SetUp() override {
    GameDoorTest::SetUp();
    machine.SetNow(1994, 12, 21, 10, 11, 12);
    WriteGameDirectory(QuestionFileBytes(3, "ABC"));
    PrepareRemoteVisit();
  }
  // The caller answers the probes, presses Enter at the title, then types the keys; true when the
  // visit ended before the run was cut off (by default before a silent caller is timed out).
  bool Play(const std::string& keys, double seconds = 240) {
    AnswerTerminalProbes(machine);
    machine.CallerTypes("\r" + keys, 3);
    machine.limitSeconds = seconds;
    runReturned = false;
    return RunsToItsEnd([&] {
      exitCode = Run([&] {
        trivia.Run();
        runReturned = true;
      });
    });
  }

  int exitCode = -1;
  // The game came back from its run: the visit ended through the game end, with no exception.
  bool runReturned = false;
};
