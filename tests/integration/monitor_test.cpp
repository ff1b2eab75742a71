// Whole visits of a door without a console, watched and steered from a monitor attached to its
// socket: the monitor sees the local screen cell for cell, its keys are the sysop's local keys,
// and the caller gets exactly what a visit without a monitor would have sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/monitor_protocol.h"
#include "core/process_end.h"
#include "os/monitor_socket.h"
#include "support/game_visit.h"
#include "support/screen_text.h"

namespace {

const std::string kUp = TestMachine::Extended(0x48);
const std::string kRight = TestMachine::Extended(0x4D);
const std::string kF5 = TestMachine::Extended(0x3F);
const std::string kF8 = TestMachine::Extended(0x42);
const std::string kF10 = TestMachine::Extended(0x44);
const std::string kEscKey = "\x1b";

std::string ScreenText(const TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= TextScreen::kRows; ++row) text += ScreenRowText(screen, row) + "\n";
  return text;
}

bool ScreenShows(const TextScreen& screen, const std::string& text) {
  for (int row = 1; row <= TextScreen::kRows; ++row)
    if (ScreenRowText(screen, row).find(text) != std::string::npos) return true;
  return false;
}

// The sysop at a monitor: attaches once the door offers its socket, then keeps the screen its
// frames show and the notices it is given.
class SysopAtMonitor {
 public:
  explicit SysopAtMonitor(std::string runDirectory) : runDirectory_(std::move(runDirectory)) {}

  void Watch() {
    if (!connected_) {
      RunDirectory dir;
      std::string problem;
      if (!dir.OpenExisting(runDirectory_, problem)) return;
      std::vector<MonitorSocketEntry> sockets = MonitorSocketsIn(dir);
      if (sockets.empty() || !link_.Connect(dir, sockets[0].name, problem)) return;
      connected_ = link_.Send(MonitorHello{.intent = MonitorIntent::kAttach});
      return;
    }
    DoorReport report;
    while (link_.Receive(report) == MonitorLink::Got::kReport) {
      if (auto* welcome = std::get_if<DoorWelcome>(&report)) role = welcome->role;
      if (auto* frame = std::get_if<DoorFrame>(&report)) {
        screen = frame->screen;
        framed = true;
      }
      if (auto* notice = std::get_if<DoorNotice>(&report)) notices.push_back(notice->text);
    }
  }
  void Press(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      size_t length = keys[i] == '\0' ? 2 : 1;
      link_.Send(MonitorKey{keys.substr(i, length)});
      i += length - 1;
    }
  }
  // The sysop's terminal goes away: the connection closes, the last screen stays.
  void Leave() {
    link_.Close();
    attached = false;
  }
  bool Shows(const std::string& text) const { return framed && ScreenShows(screen, text); }

  bool attached = true;  // not yet left

  bool framed = false;  // a frame has come
  TextScreen screen;
  MonitorRole role = MonitorRole::kListed;
  std::vector<std::string> notices;

 private:
  std::string runDirectory_;
  MonitorLink link_;
  bool connected_ = false;
};

// One move of a visit's script: when the cue is on screen (the caller's, or the monitor's for the
// sysop), the caller sends or the sysop presses the keys, or the sysop's monitor goes away.
struct Move {
  enum Who { kCaller, kSysop, kSysopLeaves } who;
  const char* cue;
  std::string keys;
};

// A remote DOOR.SYS visit of the game in a door directory of its own, on a machine without a
// console, played to a script.
class ScriptedVisit {
 public:
  // The BBS's drop file: DOOR.SYS with the caller on standard I/O, or DOOR32.SYS naming the
  // caller's socket.
  enum class Drop { kDoorSys, kDoor32Sys };
  explicit ScriptedVisit(Drop drop = Drop::kDoorSys) {
    Write("SYSOP.CFG", "BULLETINS\r\nBULLETINS\\PLAIN.BLT\r\n\r\n\r\n\r\n");
    Write("KELVAR.DAT", QuestionFileBytes(3, "ABC"));
    for (const char* screen : {"QT01", "0009", "0002", "HELP", "0006", "0005"})
      Write(std::string(screen) + ".DAT", std::string("[") + screen + " screen]\x1a");
    std::ifstream fixture(FixturePath("dropfiles/door.sys"), std::ios::binary);
    std::ostringstream doorSys;
    doorSys << fixture.rdbuf();
    Write("DOOR.SYS", doorSys.str());
    Write("DOOR.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
    door.SetCommandTail("DOOR.CFG /FD");
    if (drop == Drop::kDoor32Sys) {
      Write("DOOR32.SYS",
            "2\r\n4\r\n38400\r\nMagicka BBS\r\n12\r\nJane Caller\r\nJane\r\n60\r\n"
            "45\r\n1\r\n3\r\n");
      Write("DOOR.CFG", "DOOR32.SYS\r\nThe Test BBS\r\nSam\r\nSysop\r\n");
      door.SetCommandTail("DOOR.CFG /RAW");
      machine.handles = {{4, HandleKind::kSocket}};
    }
    machine.hasConsole = false;
  }
  ~ScriptedVisit() { std::filesystem::remove_all(dir); }

  // Plays the script; with a monitor, checks at every render that the monitor shows what the
  // local screen holds. True when the visit ended with every move made.
  bool Play(const std::vector<Move>& script, bool withMonitor) {
    SysopAtMonitor sysop(runDirectory);
    if (withMonitor) machine.OfferMonitor(runDirectory);
    size_t next = 0;
    machine.onRender = [&](const TextScreen& local) {
      if (withMonitor && sysop.attached) {
        sysop.Watch();
        if (sysop.framed) {
          ++compared;
          if (!SameView(sysop.screen, local))
            ADD_FAILURE() << "render " << machine.renders << ": the monitor shows\n"
                          << ScreenRowText(sysop.screen, 1) << "\nwhere the local screen has\n"
                          << ScreenRowText(local, 1);
        }
      }
      if (next == script.size()) return;
      const Move& move = script[next];
      if (move.who == Move::kCaller && ScreenShows(local, move.cue)) {
        machine.CallerTypes(move.keys, 0.2);
        ++next;
      } else if (move.who == Move::kSysop && sysop.Shows(move.cue)) {
        sysop.Press(move.keys);
        ++next;
      } else if (move.who == Move::kSysopLeaves && sysop.Shows(move.cue)) {
        sysop.Leave();
        ++next;
      }
    };
    machine.CallerSends("\x1b[1;1R", 0.5);
    machine.limitSeconds = 600;
    // As main runs the door: guarded, then the line given back and the machine shut down.
    bool overran = false;
    exitCode = door.RunGuarded([&] {
      try {
        trivia.Run();
      } catch (const VirtualTimeLimit&) {
        overran = true;
        throw ProcessEnd{kFatalExitCode};
      }
    });
    door.terminal.port.Close();
    machine.Shutdown(door.terminal.screen);
    machine.onRender = nullptr;
    notices = sysop.notices;
    role = sysop.role;
    sysopScreen = sysop.screen;
    if (next < script.size())
      ADD_FAILURE() << "waiting for \"" << script[next].cue << "\" when the visit "
                    << (overran ? "overran" : "ended") << ", the local screen:\n"
                    << ScreenText(door.terminal.screen);
    return !overran && next == script.size();
  }

  std::string DropFileLine(int n) const {
    std::ifstream in(dir + "/DOOR.SYS", std::ios::binary);
    std::string line;
    for (int i = 0; i < n && std::getline(in, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  std::string dir = MakeTemporaryDirectory();
  std::string runDirectory = dir + "/.kelvar";
  TestMachine machine;
  Door door{machine, DoorSetup{.directory = dir, .commandTail = ""}};
  Trivia trivia{door};
  int exitCode = -1;
  int compared = 0;
  std::vector<std::string> notices;
  MonitorRole role = MonitorRole::kListed;
  TextScreen sysopScreen;

 private:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
};

}  // namespace

TEST(Monitor, SeesTheLocalScreenAfterEveryScreenAndTheCallerNothingOfIt) {
  const std::vector<Move> game = {
      {Move::kCaller, "Press (ENTER)", "\r"}, {Move::kCaller, "Welcome To Kelvar Trivia", "1\r"},
      {Move::kCaller, "Question 1?", "A\r"},  {Move::kCaller, "Question 2?", "H\r"},
      {Move::kCaller, "[HELP screen]", "\r"}, {Move::kCaller, "Question 2?", "B\r"},
      {Move::kCaller, "Question 3?", "E\r"},  {Move::kCaller, "Top Ten List?", "n"},
  };
  ScriptedVisit unwatched;
  ASSERT_TRUE(unwatched.Play(game, false));

  ScriptedVisit watched;
  ASSERT_TRUE(watched.Play(game, true));
  EXPECT_EQ(watched.exitCode, 0);
  EXPECT_EQ(watched.role, MonitorRole::kSteering);
  EXPECT_GE(watched.compared, 10);
  EXPECT_EQ(watched.machine.sent, unwatched.machine.sent);
  EXPECT_TRUE(watched.machine.monitorLog.empty());
  // The way out removed the socket.
  RunDirectory run;
  std::string problem;
  ASSERT_TRUE(run.OpenExisting(watched.runDirectory, problem)) << problem;
  EXPECT_TRUE(MonitorSocketsIn(run).empty());
}

TEST(Monitor, KeysFromTheMonitorAreTheSysopsLocalKeys) {
  struct Case {
    const char* what;
    std::vector<Move> moves;  // after the title; an empty sysop move waits for its cue
    std::function<void(const ScriptedVisit&)> check;
  };
  auto sent = [](const ScriptedVisit& visit, const std::string& text) {
    return WithoutSequences(visit.machine.sent).find(text) != std::string::npos;
  };
  const Case cases[] = {
      {"Up gives the caller five more minutes",
       {{Move::kCaller, "Welcome To Kelvar Trivia", "1\r"},
        {Move::kSysop, "YOUR ANSWER", kUp},
        {Move::kSysop, "HOME=Help   65", ""},
        {Move::kCaller, "YOUR ANSWER", "E\r"},
        {Move::kCaller, "Top Ten List?", "n"}},
       [](const ScriptedVisit& visit) { EXPECT_EQ(visit.DropFileLine(19), "65"); }},
      {"Right raises the caller's level",
       {{Move::kCaller, "Welcome To Kelvar Trivia", "1\r"},
        {Move::kSysop, "YOUR ANSWER", kRight},
        {Move::kSysop, "Sec(0)=101", ""},
        {Move::kCaller, "YOUR ANSWER", "E\r"},
        {Move::kCaller, "Top Ten List?", "n"}},
       [](const ScriptedVisit& visit) { EXPECT_EQ(visit.DropFileLine(15), "101"); }},
      {"F10 chats with the caller and gives the screen back",
       {{Move::kSysop, "Welcome To Kelvar Trivia", kF10},
        {Move::kSysop, "Sysop CHAT active", "HI THERE\r"},
        {Move::kCaller, "HI THERE", "HELLO\r"},
        {Move::kSysop, "HELLO", kEscKey},
        {Move::kCaller, "Sysop CHAT ended", "\r"},
        {Move::kCaller, "Welcome To Kelvar Trivia", "E\r"},
        {Move::kCaller, "Top Ten List?", "n"}},
       [&](const ScriptedVisit& visit) {
         EXPECT_TRUE(sent(visit, "Sysop CHAT active at 10:0"));
         EXPECT_TRUE(sent(visit, "HI THERE"));
         EXPECT_TRUE(sent(visit, "Sysop CHAT ended at 10:0"));
       }},
      {"a chat whose monitor goes away ends as the sysop's ESC would, and the caller goes on",
       {{Move::kSysop, "Welcome To Kelvar Trivia", kF10},
        {Move::kSysopLeaves, "Sysop CHAT active", ""},
        {Move::kCaller, "Sysop CHAT ended", "\r"},
        {Move::kCaller, "Welcome To Kelvar Trivia", "E\r"},
        {Move::kCaller, "Top Ten List?", "n"}},
       [&](const ScriptedVisit& visit) {
         EXPECT_TRUE(sent(visit, "Sysop CHAT active at 10:0"));
         EXPECT_TRUE(sent(visit, "Sysop CHAT ended at 10:0"));
       }},
      {"F8 drops the caller with the goodbye",
       {{Move::kCaller, "Welcome To Kelvar Trivia", "1\r"}, {Move::kSysop, "YOUR ANSWER", kF8}},
       [&](const ScriptedVisit& visit) {
         EXPECT_TRUE(sent(visit, "Thank you for using"));
         EXPECT_FALSE(sent(visit, "Top Ten List?"));
         EXPECT_EQ(visit.DropFileLine(19), "60");
       }},
      {"F5 tells the monitor that the shell is not available; the caller is told nothing",
       {{Move::kSysop, "Welcome To Kelvar Trivia", kF5},
        {Move::kCaller, "Welcome To Kelvar Trivia", "E\r"},
        {Move::kCaller, "Top Ten List?", "n"}},
       [&](const ScriptedVisit& visit) {
         EXPECT_EQ(visit.notices, std::vector<std::string>{std::string(kShellNotAvailable)});
         EXPECT_EQ(visit.machine.shellRuns, 0);
         EXPECT_FALSE(sent(visit, "Sysop has exited"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Move> script = {{Move::kCaller, "Press (ENTER)", "\r"}};
    script.insert(script.end(), c.moves.begin(), c.moves.end());
    ScriptedVisit visit;
    EXPECT_TRUE(visit.Play(script, true));
    EXPECT_EQ(visit.exitCode, 0);
    c.check(visit);
  }
}

TEST(Monitor, ADoor32SysDoorKeepsItsLocalScreenForTheMonitor) {
  // Empty sysop moves wait until the monitor shows their cue.
  const std::vector<Move> game = {
      {Move::kCaller, "Press (ENTER)", "\r"}, {Move::kSysop, "Welcome To Kelvar Trivia", ""},
      {Move::kSysop, "Jane Caller", ""},      {Move::kCaller, "Welcome To Kelvar Trivia", "E\r"},
      {Move::kCaller, "Top Ten List?", "n"},
  };
  ScriptedVisit visit(ScriptedVisit::Drop::kDoor32Sys);
  ASSERT_TRUE(visit.Play(game, true));
  EXPECT_EQ(visit.exitCode, 0);
  EXPECT_TRUE(visit.door.terminal.localDisplay);
  EXPECT_EQ(visit.machine.lastRequest.socketHandle, 4);
  EXPECT_GE(visit.compared, 4);
}
