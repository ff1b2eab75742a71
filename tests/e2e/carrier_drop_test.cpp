// Remote callers who hang up at a random moment of their visit, the way a line drops: the BBS's
// pseudo-terminal closes, or the BBS sends SIGHUP, or SIGHUP and SIGTERM five seconds later. The
// door must end at once with code 0, write the drop file back once and leave its data files whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

enum class Phase { Probe, ScreenFile, Question, TopTenUpdate, Goodbye };
enum class Drop { PtyClosed, Sighup, SighupThenSigterm };

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Probe:
      return "probe";
    case Phase::ScreenFile:
      return "screen_file";
    case Phase::Question:
      return "question";
    case Phase::TopTenUpdate:
      return "top_ten_update";
    case Phase::Goodbye:
      return "goodbye";
  }
  return "";
}

const char* DropName(Drop drop) {
  switch (drop) {
    case Drop::PtyClosed:
      return "pty closed";
    case Drop::Sighup:
      return "SIGHUP";
    case Drop::SighupThenSigterm:
      return "SIGHUP then SIGTERM";
  }
  return "";
}

struct Plan {
  Phase phase;
  Drop drop;
  int delayMs;  // from reaching the phase to the drop
};

struct Outcome {
  std::string failure;  // "" when the door survived
  int64_t dropToEndMs = -1;
};

const std::string kSeededPlayers = PlayerRecordBytes("Old Timer One", 12, 110) +
                                   PlayerRecordBytes("Old Timer Two", 5, 40) +
                                   PlayerRecordBytes("Old Timer Three", 2, 10);

std::string LayOutDoorDir() {
  std::string dir = MakeDemoDoorDir();
  WriteTextFile(dir + "/DOOR.CFG", "door.sys\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  // The minutes left as a BASIC-written drop file holds them: only a drop file written back has
  // bare digits there.
  WriteTextFile(dir + "/DOOR.SYS", WithDropFileLine(SampleDoorSys("Jane Caller"), 19, " 60 "));
  WriteTextFile(dir + "/PLAYERS.DAT", kSeededPlayers);
  std::vector<TopTenRow> rows = {
      {110, "Old Timer One"}, {40, "Old Timer Two"}, {10, "Old Timer Three"}};
  rows.resize(10, TopTenRow{0, "NO NAME"});
  WriteTextFile(dir + "/QUIZMO1.BUL", TopTenFileText(rows));
  return dir;
}

// Drops the line the planned way and waits for the door's end; fills in how long it took.
void DropAndWait(PtyDoor& door, Drop drop, Outcome& outcome, bool& ended) {
  int64_t dropped = SteadyMs();
  int64_t endMs = 0;
  if (drop == Drop::PtyClosed)
    door.Hangup();
  else
    door.Signal(SIGHUP);
  ended = WaitForDoorEnd(door, 5000, endMs);
  if (!ended && drop == Drop::SighupThenSigterm) {
    door.Signal(SIGTERM);
    ended = WaitForDoorEnd(door, 5000, endMs);
  }
  outcome.dropToEndMs = endMs - dropped;
}

// What is wrong with the files a dropped visit left in dir, or "".
std::string FilesDamage(const std::string& dir, const std::string& originalDropFile,
                        int dropFileWrites) {
  if (dropFileWrites != 1)
    return "the drop file was written " + std::to_string(dropFileWrites) + " times";
  std::string why = DoorSysDamage(ReadTextFile(dir + "/DOOR.SYS"), originalDropFile);
  if (!why.empty()) return "DOOR.SYS: " + why;
  std::vector<PlayerRow> players;
  why = ReadPlayersFile(dir + "/PLAYERS.DAT", players);
  if (!why.empty()) return "PLAYERS.DAT: " + why;
  if (ReadTextFile(dir + "/PLAYERS.DAT").substr(0, kSeededPlayers.size()) != kSeededPlayers)
    return "PLAYERS.DAT: the stored players changed";
  std::vector<TopTenRow> topTen;
  why = ReadTopTenFile(dir + "/QUIZMO1.BUL", topTen);
  if (!why.empty()) return "QUIZMO1.BUL: " + why;
  if (fs::exists(dir + "/TESSEL.ERR")) return "TESSEL.ERR: " + ReadTextFile(dir + "/TESSEL.ERR");
  std::string left = LeftBehind(dir);
  if (!left.empty()) return "left behind " + left;
  return "";
}

Outcome Visit(const std::string& dir, const Plan& plan, const std::vector<char>& letters) {
  Outcome outcome;
  std::string originalDropFile = ReadTextFile(dir + "/DOOR.SYS");
  FileWriteWatch watch(dir, "DOOR.SYS");
  PtyDoor door;
  door.answerProbe = plan.phase != Phase::Probe;
  StartDoorSafely(door, {"DOOR.CFG", "/FD"}, dir);

  auto reached = [&](bool ok, const char* what) {
    if (!ok && outcome.failure.empty()) outcome.failure = std::string("never reached ") + what;
    return ok;
  };
  if (plan.phase == Phase::Probe) {
    if (!reached(door.WaitForBytes("\x1b[6n", 10000), "the probe")) return outcome;
  } else {
    if (!reached(door.WaitForText("Kelvar Test BBS", 30000), "the title")) return outcome;
    door.Send("\r");
    if (plan.phase != Phase::ScreenFile) {
      if (!reached(door.WaitForText("Welcome To Kelvar Trivia", 10000), "the menu")) return outcome;
      door.Send("1\r");
      if (!reached(door.WaitForText("YOUR ANSWER", 10000), "a question")) return outcome;
      if (plan.phase == Phase::Question) door.Send(std::string(1, letters[0]) + "\r");
      if (plan.phase == Phase::TopTenUpdate) door.Send("V\r");
      if (plan.phase == Phase::Goodbye) {
        door.Send("E\r");
        if (!reached(door.WaitForText("Top Ten List?", 20000), "the game end")) return outcome;
        door.Send("n");
      }
    }
  }
  // The drop comes at a random moment of the phase, so this time must really pass.
  door.Pump(plan.delayMs);

  bool ended = false;
  DropAndWait(door, plan.drop, outcome, ended);
  if (!ended) {
    outcome.failure = "still running after the drop";
    return outcome;
  }
  int code = door.WaitExit(2000);
  if (code != 0) {
    outcome.failure = "exit code " + std::to_string(code);
    return outcome;
  }
  if (outcome.dropToEndMs > 3000) {
    outcome.failure = "ended " + std::to_string(outcome.dropToEndMs) + " ms after the drop";
    return outcome;
  }
  outcome.failure = FilesDamage(dir, originalDropFile, watch.Writes());
  return outcome;
}

// How long after reaching its phase a drop comes, at most: the phase's own length.
int LongestDelayMs(Phase phase) {
  switch (phase) {
    case Phase::Probe:
      return 1500;  // the door waits for the terminal's answer
    case Phase::ScreenFile:
      return 20;  // the menu's screen file going out
    case Phase::Question:
      return 2600;  // judging, the pause, the next question
    case Phase::TopTenUpdate:
      return 60;  // the update and the list going out
    case Phase::Goodbye:
      return 30;  // the goodbye lines and the drop file
  }
  return 0;
}

// Reads the line's raw bytes until text has arrived; returns how many were read, 0 on timeout.
size_t ReadUntil(int master, const std::string& text, int timeoutMs) {
  std::string got;
  int64_t end = SteadyMs() + timeoutMs;
  while (got.find(text) == std::string::npos) {
    if (SteadyMs() >= end) return 0;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[512];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return 0;
    got.append(buf, static_cast<size_t>(n));
  }
  return got.size();
}

}  // namespace

TEST(CarrierDrop, EveryDroppedVisitEndsAtOnceAndLeavesWholeFiles) {
  constexpr int kVisits = 50;
  constexpr uint32_t kSeed = 20260607;
  std::printf("carrier_drops_seed %u\n", kSeed);
  std::mt19937 random(kSeed);
  std::vector<Plan> plans;
  for (int i = 0; i < kVisits; ++i) {
    Plan plan{static_cast<Phase>(i % 5), static_cast<Drop>(random() % 3), 0};
    plan.delayMs =
        static_cast<int>(random() % static_cast<uint32_t>(LongestDelayMs(plan.phase) + 1));
    plans.push_back(plan);
  }
  std::vector<std::string> dirs;
  for (int i = 0; i < kVisits; ++i) dirs.push_back(LayOutDoorDir());
  std::vector<char> letters = CorrectLetters();
  ASSERT_FALSE(letters.empty());

  std::vector<Outcome> outcomes(kVisits);
  InParallel(kVisits, 25, [&](int i) { outcomes[i] = Visit(dirs[i], plans[i], letters); });

  int survived = 0;
  int64_t slowest = 0;
  std::map<std::string, int64_t> slowestByPhase;
  for (int i = 0; i < kVisits; ++i) {
    const Outcome& outcome = outcomes[i];
    const char* phase = PhaseName(plans[i].phase);
    slowest = std::max(slowest, outcome.dropToEndMs);
    slowestByPhase[phase] = std::max(slowestByPhase[phase], outcome.dropToEndMs);
    if (outcome.failure.empty()) {
      ++survived;
      fs::remove_all(dirs[i]);
      continue;
    }
    ADD_FAILURE() << "visit " << i << " (" << phase << ", " << DropName(plans[i].drop) << " after "
                  << plans[i].delayMs << " ms): " << outcome.failure << "; left in " << dirs[i];
  }
  for (const auto& [phase, ms] : slowestByPhase)
    std::printf("carrier_drop_max_exit_ms_%s %lld\n", phase.c_str(), static_cast<long long>(ms));
  std::printf("carrier_drop_max_exit_ms %lld\n", static_cast<long long>(slowest));
  std::printf("carrier_drops_survived %d/%d\n", survived, kVisits);
  EXPECT_EQ(survived, kVisits);
}

// A screen file far larger than the line can take at once is being sent when the caller goes.
TEST(CarrierDrop, DropInTheMiddleOfALargeScreenFile) {
  constexpr size_t kScreenBytes = 2 << 20;
  std::string screen = "\x1b[2J\x1b[1;1HBIG-SCREEN-START\r\n";
  for (int line = 0; screen.size() < kScreenBytes; ++line) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "\x1b[1;3%dmKelvar screen line %07d of the long title page\r\n", 1 + line % 7,
                  line);
    screen += text;
  }
  const std::vector<Drop> drops = {Drop::PtyClosed, Drop::Sighup};
  std::vector<std::string> dirs, failures(drops.size());
  for (size_t i = 0; i < drops.size(); ++i) {
    dirs.push_back(LayOutDoorDir());
    WriteTextFile(dirs[i] + "/QT01.DAT", screen);
  }
  InParallel(static_cast<int>(drops.size()), 2, [&](int i) {
    std::string& failure = failures[i];
    std::string original = ReadTextFile(dirs[i] + "/DOOR.SYS");
    FileWriteWatch watch(dirs[i], "DOOR.SYS");
    PtyDoor door;
    StartDoorSafely(door, {"DOOR.CFG", "/FD"}, dirs[i]);
    // The caller reads up to the start of the screen file, then stops reading: the line fills
    // and the door waits for it mid-file.
    size_t received = ReadUntil(door.master, "BIG-SCREEN-START", 30000);
    if (received == 0) {
      failure = "the screen file never started";
      return;
    }
    if (!WaitForLineFull(door, 10000)) {
      failure = "the line never filled";
      return;
    }
    Outcome outcome;
    bool ended = false;
    DropAndWait(door, drops[i], outcome, ended);
    std::printf("large_screen_drop_exit_ms %s %lld (the caller had read %zu of %zu bytes)\n",
                DropName(drops[i]), static_cast<long long>(outcome.dropToEndMs), received,
                screen.size());
    if (!ended) {
      failure = "still running after the drop";
      return;
    }
    int code = door.WaitExit(2000);
    if (received >= screen.size())
      failure = "the whole screen went out before the drop";
    else if (code != 0)
      failure = "exit code " + std::to_string(code);
    else if (outcome.dropToEndMs > 3000)
      failure = "ended " + std::to_string(outcome.dropToEndMs) + " ms after the drop";
    else
      failure = FilesDamage(dirs[i], original, watch.Writes());
  });
  for (size_t i = 0; i < drops.size(); ++i) {
    EXPECT_EQ(failures[i], "") << DropName(drops[i]) << "; left in " << dirs[i];
    if (failures[i].empty()) fs::remove_all(dirs[i]);
  }
}
