// Many nodes of one BBS running the door at once in one door directory: every caller's record and
// the top ten must come through the concurrent saves and updates whole and right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "e2e/fault_support.h"
#include "e2e/pty_door.h"

namespace fs = std::filesystem;

namespace {

// Nodes are numbered from 1 to 32, so each remainder of RightAnswers comes up four times.
constexpr int kNodes = 32;

std::string CallerName(int node) {
  return "Node Caller " + std::to_string(node);
}

// Node k gets k mod 8 questions right, so scores tie in groups of four.
int RightAnswers(int node) {
  // Node 8 gets none right and node 15 gets seven, so Play reads no further than letters[6].
  return node % 8;
}

// Names are compared in upper case, so a difference in case between the files and CallerName does
// not count. The cast to unsigned char is needed because toupper is undefined for negative values.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Plays one node's visit from the title to the door's end; returns "" or where it went wrong.
std::string Play(PtyDoor& door, int node, const std::vector<char>& letters) {
  if (!door.WaitForText("Kelvar Test BBS", 40000)) return "never reached the title";
  door.Send("\r");
  if (!door.WaitForText("Welcome To Kelvar Trivia", 10000)) return "never reached the menu";
  // raw keeps everything since the start, so each wait looks only past this mark; otherwise an
  // earlier prompt or menu would satisfy it at once.
  size_t from = door.raw.size();
  door.Send("1\r");
  if (!WaitForBytesAfter(door, from, "YOUR ANSWER", 10000)) return "never reached a question";
  for (int q = 0; q < RightAnswers(node); ++q) {
    from = door.raw.size();
    door.Send(std::string(1, letters[static_cast<size_t>(q)]) + "\r");
    if (!WaitForBytesAfter(door, from, "CORRECT", 10000))
      return "question " + std::to_string(q + 1) + " was not judged correct";
    // The mark moves to the verdict and not to the end of raw, because the next prompt may have
    // arrived in the same read and would then be skipped.
    from = door.raw.find("CORRECT", from);
    if (!WaitForBytesAfter(door, from, "YOUR ANSWER", 10000))
      return "no question after question " + std::to_string(q + 1);
  }
  from = door.raw.size();
  door.Send("Q\r");
  if (!WaitForBytesAfter(door, from, "Welcome To Kelvar Trivia", 10000))
    return "never back at the menu";
  door.Send("E\r");
  if (!door.WaitForText("Top Ten List?", 30000)) return "never reached the game end";
  door.Send("n");
  if (!door.WaitForText("Thank you for using", 10000)) return "no goodbye";
  // WaitExit gives -1 for a door still running and 128 plus the signal for a killed one, so both
  // are reported here too.
  int code = door.WaitExit(10000);
  if (code != 0) return "exit code " + std::to_string(code);
  return "";
}

// The bulletin shows every entry of the data file, in order, each with its score.
std::string BulletinDamage(const std::string& text, const std::vector<TopTenRow>& topTen) {
  size_t at = 0;
  for (size_t i = 0; i < topTen.size(); ++i) {
    std::string entry = " " + std::to_string(i + 1) + ". " + topTen[i].name;
    // The search goes on from the entry before, so an entry that is present but out of order
    // counts as missing.
    at = text.find(entry, at);
    if (at == std::string::npos) return "no entry \"" + entry + "\" in its place";
    size_t score = text.find(std::to_string(topTen[i].score), at + entry.size());
    size_t lineEnd = text.find("\r\n", at);
    if (score == std::string::npos || score > lineEnd + 40)
      return "no score beside \"" + entry + "\"";
    at += entry.size();
  }
  return "";
}

}  // namespace

TEST(ManyNodes, ThirtyTwoCallersAtOnceKeepTheirRecordsAndTheTopTen) {
  std::string dir = MakeDemoDoorDir();
  std::vector<char> letters = CorrectLetters();
  ASSERT_GE(letters.size(), 8u);
  for (int node = 1; node <= kNodes; ++node) {
    std::string sub = "node" + std::to_string(node);
    fs::create_directories(dir + "/" + sub);
    // Each node has its own drop file and configuration; the players file, the top ten, the
    // bulletins and the log are shared, and they are what the visits contend for.
    WriteTextFile(dir + "/" + sub + "/DOOR.SYS", SampleDoorSys(CallerName(node)));
    WriteTextFile(dir + "/" + sub + ".cfg",
                  sub + "/DOOR.SYS\r\nKelvar Test BBS\r\nSam\r\nSysop\r\n");
  }
  // Held by pointer because the constructor hands the door's own address to the emulator; a door
  // must stay put while the vector grows.
  std::vector<std::unique_ptr<PtyDoor>> doors;
  for (int node = 1; node <= kNodes; ++node) {
    doors.push_back(std::make_unique<PtyDoor>());
    StartDoorSafely(*doors.back(), {"node" + std::to_string(node) + ".cfg", "/FD"}, dir);
  }
  // One slot for each node, made before the threads start, so they write without a lock. The
  // results are checked afterwards on the test's own thread.
  std::vector<std::string> failures(kNodes);
  InParallel(kNodes, kNodes, [&](int i) { failures[i] = Play(*doors[i], i + 1, letters); });
  for (int i = 0; i < kNodes; ++i)
    EXPECT_EQ(failures[i], "") << "node " << i + 1 << "\n" << doors[i]->ScreenText();

  std::vector<PlayerRow> players;
  std::string damage = ReadPlayersFile(dir + "/PLAYERS.DAT", players);
  EXPECT_EQ(damage, "");
  std::map<std::string, int> scoreOf;
  int kept = 0;
  for (int node = 1; node <= kNodes; ++node) {
    int found = 0;
    for (const PlayerRow& row : players) {
      if (Upper(row.name) != Upper(CallerName(node))) continue;
      ++found;
      // Node 15 must have score 70 and stand at question 8; node 8 must have score 0 and stand at
      // question 1.
      if (row.score == 10 * RightAnswers(node) && row.question == RightAnswers(node) + 1) ++kept;
    }
    // Exactly one: 0 is a record lost in a concurrent save, 2 is a caller added twice.
    EXPECT_EQ(found, 1) << CallerName(node);
    scoreOf[Upper(CallerName(node))] = 10 * RightAnswers(node);
  }
  EXPECT_EQ(players.size(), static_cast<size_t>(kNodes));
  std::printf("concurrent_players_kept %d/%d\n", kept, kNodes);
  EXPECT_EQ(kept, kNodes);

  // The list holds the ten best scores; of callers with equal scores, those who came first.
  std::vector<TopTenRow> topTen;
  ASSERT_EQ(ReadTopTenFile(dir + "/QUIZMO1.BUL", topTen), "");
  std::vector<int> best;
  for (const auto& [name, score] : scoreOf) best.push_back(score);
  // Sorting through reverse iterators puts the highest first: four times 70, four times 60, then
  // 50 for places nine and ten.
  std::sort(best.rbegin(), best.rend());
  std::vector<std::string> listed;
  for (size_t i = 0; i < topTen.size(); ++i) {
    EXPECT_EQ(topTen[i].score, best[i]) << "place " << i + 1;
    // The places above compare scores alone. This ties each score to its caller, so two names
    // swapped between different scores are caught.
    auto player = scoreOf.find(Upper(topTen[i].name));
    ASSERT_NE(player, scoreOf.end()) << topTen[i].name;
    EXPECT_EQ(player->second, topTen[i].score) << topTen[i].name;
    listed.push_back(Upper(topTen[i].name));
  }
  // adjacent_find sees only neighbours, so equal names must be brought together first.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "a caller twice";

  for (const char* bulletin : {"QUIZMO1.BLT", "QUIZMO1G.BLT"}) {
    std::string text = ReadTextFile(dir + "/" + bulletin);
    EXPECT_EQ(BulletinDamage(text, topTen), "") << bulletin;
    EXPECT_EQ(ReadTextFile(dir + "/bulletins/" + bulletin), text) << "the copy of " << bulletin;
  }

  // Three whole lines for each visit in the log, never mixed.
  std::string log = ReadTextFile(dir + "/QUIZMO.LOG");
  std::string separator;
  for (int i = 0; i < 77; ++i) separator += i % 2 == 0 ? '/' : '\\';
  std::vector<std::string> lines;
  // Only text closed by CR LF counts as a line; a cut-off tail leaves the count short.
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  EXPECT_EQ(lines.size(), static_cast<size_t>(3 * kNodes));
  for (size_t i = 0; i < lines.size(); ++i) {
    // The caller's line is the middle one of each three, at index 1, 4, 7 and so on; rfind from
    // position 0 tests for a prefix.
    bool whole = i % 3 == 1 ? lines[i].rfind("Node Caller ", 0) == 0 : lines[i] == separator;
    EXPECT_TRUE(whole) << "log line " << i + 1 << ": " << lines[i];
  }
  if (!HasFailure()) fs::remove_all(dir);
}
