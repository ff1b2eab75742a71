#include "e2e/fault_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

std::vector<std::string> CrLfLines(const std::string& text, bool& whole) {
  std::vector<std::string> lines;
  size_t pos = 0;
  whole = true;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      whole = false;
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

bool AllOf(const std::string& text, const std::function<bool(unsigned char)>& ok) {
  for (char c : text)
    if (!ok(static_cast<unsigned char>(c))) return false;
  return true;
}

bool DigitsOrBlanks(const std::string& text) {
  return AllOf(text, [](unsigned char c) { return std::isdigit(c) || c == ' '; });
}

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Pad(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string DoorSysDamage(const std::string& written, const std::string& original) {
  bool whole = false, originalWhole = false;
  std::vector<std::string> lines = CrLfLines(written, whole);
  std::vector<std::string> before = CrLfLines(original, originalWhole);
  if (!whole) return "the last line has no line end";
  if (lines.size() != 52) return std::to_string(lines.size()) + " lines";
  for (size_t i = 0; i < 52; ++i) {
    int n = static_cast<int>(i) + 1;
    bool ok = true;
    if (n >= 6 && n <= 9)
      ok = lines[i] == "Y" || lines[i] == "N";
    else if (n == 15 || n == 19)
      ok = !lines[i].empty() && AllOf(lines[i], [](unsigned char c) { return std::isdigit(c); });
    else
      ok = lines[i] == before[i];
    if (!ok) return "line " + std::to_string(n) + " is \"" + lines[i] + "\"";
  }
  return "";
}

std::vector<char> CorrectLetters() {
  std::ifstream in(std::string(KELVAR_SOURCE_DIR) + "/data/questions.txt");
  std::vector<char> letters;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("correct:", 0) == 0) {
      size_t at = line.find_first_not_of(' ', 8);
      if (at != std::string::npos) letters.push_back(line[at]);
    }
  }
  return letters;
}

std::string PlayerRecordBytes(const std::string& name, int question, int score) {
  return Pad(name, 30) + Pad(std::to_string(question), 3) + Pad("1", 3) + Pad("1", 3) +
         Pad("1", 3) + Pad("1", 3) + Pad(std::to_string(score), 9) + "06-01-2026";
}

std::string ReadPlayersFile(const std::string& path, std::vector<PlayerRow>& rows) {
  rows.clear();
  std::string bytes = ReadTextFile(path);
  if (bytes.size() % 64 != 0)
    return std::to_string(bytes.size()) + " bytes, not a whole number of 64-byte records";
  for (size_t at = 0; at < bytes.size(); at += 64) {
    std::string record = bytes.substr(at, 64);
    std::string where = "record " + std::to_string(at / 64 + 1) + " \"" + record + "\": ";
    std::string name = record.substr(0, 30);
    if (!AllOf(name, [](unsigned char c) { return c >= 32 && c != 127; }) ||
        TrimBlanks(name).empty())
      return where + "the name is damaged";
    for (size_t field : {30, 33, 36, 39, 42})
      if (!DigitsOrBlanks(record.substr(field, 3)) || TrimBlanks(record.substr(field, 3)).empty())
        return where + "a number field is damaged";
    std::string score = record.substr(45, 9);
    if (!DigitsOrBlanks(score) || TrimBlanks(score).empty()) return where + "the score is damaged";
    if (!AllOf(record.substr(54, 10),
               [](unsigned char c) { return std::isdigit(c) || c == '-' || c == ' '; }))
      return where + "the date is damaged";
    rows.push_back(
        {TrimBlanks(name), std::atoi(record.substr(30, 3).c_str()), std::atoi(score.c_str())});
  }
  return "";
}

std::string ReadTopTenFile(const std::string& path, std::vector<TopTenRow>& rows) {
  rows.clear();
  bool whole = false;
  std::vector<std::string> lines = CrLfLines(ReadTextFile(path), whole);
  if (!whole) return "the last line has no line end";
  if (lines.size() != 11) return std::to_string(lines.size()) + " lines, not eleven";
  if (lines[0].empty()) return "no bulletin name";
  for (size_t i = 1; i < 11; ++i) {
    size_t comma = lines[i].find(',');
    std::string score = comma == std::string::npos ? "" : TrimBlanks(lines[i].substr(0, comma));
    if (score.empty() || !AllOf(score, [](unsigned char c) { return std::isdigit(c); }) ||
        lines[i].size() == comma + 1)
      return "line " + std::to_string(i + 1) + " \"" + lines[i] + "\"";
    rows.push_back({std::atoi(score.c_str()), lines[i].substr(comma + 1)});
    if (rows.size() > 1 && rows[rows.size() - 2].score < rows.back().score)
      return "line " + std::to_string(i + 1) + " is out of order";
  }
  return "";
}

std::string TopTenFileText(const std::vector<TopTenRow>& rows) {
  std::string text = "QUIZMO1.BLT\r\n";
  for (const TopTenRow& row : rows)
    text += " " + std::to_string(row.score) + "," + row.name + "\r\n";
  return text;
}

FileWriteWatch::FileWriteWatch(const std::string& dir, const std::string& name) : name_(name) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
}

FileWriteWatch::~FileWriteWatch() {
  if (fd_ >= 0) close(fd_);
}

int FileWriteWatch::Writes() {
  alignas(inotify_event) char buf[16384];
  for (;;) {
    ssize_t got = read(fd_, buf, sizeof buf);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      auto* event = reinterpret_cast<inotify_event*>(buf + at);
      if (event->len > 0 && name_ == event->name) ++writes_;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return writes_;
}

bool WaitForDoorEnd(PtyDoor& door, int timeoutMs, int64_t& endMs) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, door.pid, 0));
  if (pidfd < 0) return false;
  int64_t end = SteadyMs() + timeoutMs;
  bool ended = false;
  while (!ended && SteadyMs() < end) {
    pollfd p{pidfd, POLLIN, 0};
    if (poll(&p, 1, door.master >= 0 ? 0 : 5) > 0) {
      ended = true;
      break;
    }
    if (door.master >= 0) door.Pump(5);
  }
  endMs = SteadyMs();
  close(pidfd);
  return ended;
}

bool WaitForBytesAfter(PtyDoor& door, size_t from, const std::string& bytes, int timeoutMs) {
  int64_t end = SteadyMs() + timeoutMs;
  for (;;) {
    if (door.raw.size() > from && door.raw.find(bytes, from) != std::string::npos) return true;
    if (SteadyMs() >= end) return false;
    door.Pump(20);
  }
}

void PlayOneRightAnswerAndLeave(PtyDoor& door, char letter) {
  door.Send("1\r");
  ASSERT_TRUE(door.WaitForText("YOUR ANSWER", 5000)) << door.ScreenText();
  size_t from = door.raw.size();
  door.Send(std::string(1, letter) + "\r");
  ASSERT_TRUE(WaitForBytesAfter(door, from, "CORRECT", 5000)) << door.ScreenText();
  // The verdict blinks for a while, then the next question comes.
  from = door.raw.find("CORRECT", from);
  ASSERT_TRUE(WaitForBytesAfter(door, from, "YOUR ANSWER", 10000)) << door.ScreenText();
  door.Send("E\r");
  ASSERT_TRUE(door.WaitForText("Top Ten List?", 15000)) << door.ScreenText();
  door.Send("n");
  ASSERT_TRUE(door.WaitForText("Thank you for using", 5000)) << door.ScreenText();
  EXPECT_EQ(door.WaitExit(10000), 0);
}

bool WaitForLineFull(const PtyDoor& door, int timeoutMs) {
  char name[128];
  if (ptsname_r(door.master, name, sizeof name) != 0) return false;
  // A descriptor of our own on the door's side tells whether that side can write.
  int side = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (side < 0) return false;
  bool full = false;
  for (int64_t end = SteadyMs() + timeoutMs; !full && SteadyMs() < end;) {
    pollfd p{side, POLLOUT, 0};
    full = poll(&p, 1, 0) == 0;
    if (!full) usleep(10000);
  }
  close(side);
  return full;
}

void InParallel(int count, int width, const std::function<void(int)>& work) {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < width && t < count; ++t)
    threads.emplace_back([&] {
      for (int i = next++; i < count; i = next++) work(i);
    });
  for (std::thread& thread : threads) thread.join();
}

void StartDoorSafely(PtyDoor& door, const std::vector<std::string>& args, const std::string& dir) {
  static std::mutex starting;
  std::lock_guard<std::mutex> hold(starting);
  door.Start(KelvarBinary(), args, dir);
  // A door started later must not hold this line's master open: closing it is the hang-up.
  fcntl(door.master, F_SETFD, FD_CLOEXEC);
}

std::string LeftBehind(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name == ".kelvar" && entry.is_directory()) {
      for (const auto& inside : fs::directory_iterator(entry.path()))
        return name + "/" + inside.path().filename().string();
    } else if (name[0] == '.') {
      return name;
    }
  }
  return "";
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ConsoleSession::ConsoleSession() {
  static std::atomic<int> serial{0};
  socket_ = "kelvar-fault-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  config_ = "/tmp/" + socket_ + ".conf";
  status_ = "/tmp/" + socket_ + ".status";
  // The screen stays in the pane when the program leaves it, and so does the exit status.
  WriteTextFile(config_, "set -g alternate-screen off\nset -g remain-on-exit on\n");
}

ConsoleSession::~ConsoleSession() {
  Shell(Tmux("kill-server") + " 2>/dev/null");
  std::remove(config_.c_str());
  std::remove(status_.c_str());
}

std::string ConsoleSession::Tmux(const std::string& args) const {
  return "tmux -L " + socket_ + " -f " + config_ + " " + args;
}

bool ConsoleSession::Start(const std::string& shellCommand, int rows) {
  // The shell keeps the exit status: tmux itself may be slow to collect it.
  std::string command = "{ " + shellCommand + "; }; echo $? > " + status_;
  return std::system(Tmux("new-session -d -s door -x 80 -y " + std::to_string(rows) + " " +
                          ShellQuote(command))
                         .c_str()) == 0;
}

std::string ConsoleSession::Capture() const {
  return Shell(Tmux("capture-pane -p -t door") + " 2>/dev/null");
}

void ConsoleSession::Keys(const std::string& keys) const {
  Shell(Tmux("send-keys -t door " + keys));
}

int ConsoleSession::ExitStatus() const {
  std::string status = ReadTextFile(status_);
  if (status.empty() || status.back() != '\n') return -1;
  return std::atoi(status.c_str());
}

bool WaitForConsole(const ConsoleSession& console, const std::string& text, int timeoutMs,
                    PtyDoor* caller) {
  int64_t end = SteadyMs() + timeoutMs;
  for (;;) {
    if (console.Capture().find(text) != std::string::npos) return true;
    if (SteadyMs() >= end) return false;
    if (caller != nullptr)
      caller->Pump(100);
    else
      usleep(100000);
  }
}
