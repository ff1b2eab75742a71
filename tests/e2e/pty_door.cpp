#include "e2e/pty_door.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/cp437.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}
}  // namespace

PtyDoor::PtyDoor() {
  vt_ = vterm_new(25, 80);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, &PtyDoor::OutputCallback, this);
}

PtyDoor::~PtyDoor() {
  if (pid > 0 && !exited_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (master >= 0) close(master);
  vterm_free(vt_);
}

void PtyDoor::OutputCallback(const char* s, size_t len, void* user) {
  auto* self = static_cast<PtyDoor*>(user);
  if (!self->answerProbe || self->master < 0) return;
  ssize_t ignored = write(self->master, s, len);
  (void)ignored;
}

void PtyDoor::Start(const std::string& binary, const std::vector<std::string>& args,
                    const std::string& dir, const std::vector<std::string>& extraEnv) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
    for (const auto& e : extraEnv) putenv(strdup(e.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  tcgetattr(master, &handedOver);
}

void PtyDoor::StartOnSocket(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& dir, int doorEnd, int handle, int callerEnd) {
  // A write to a connection the door has closed fails instead of ending the test.
  signal(SIGPIPE, SIG_IGN);
  pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (doorEnd >= 0 && doorEnd != handle) {
      dup2(doorEnd, handle);
      close(doorEnd);
    }
    if (callerEnd >= 0) close(callerEnd);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
      if (fd != handle) standardDescriptorsClosed ? close(fd) : dup2(null, fd);
    if ((null > 2 || standardDescriptorsClosed) && null != handle) close(null);
    setenv("TERM", "xterm", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (doorEnd >= 0) close(doorEnd);
  if (callerEnd >= 0) AttachMaster(callerEnd);
}

std::string PtyDoor::FromLine(const char* bytes, size_t count) {
  std::string data;
  if (!telnet) return std::string(bytes, count);
  std::string replies;
  for (size_t i = 0; i < count; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    switch (telnetState_) {
      case 0:  // data
        if (b == 255)
          telnetState_ = 1;
        else
          data += char(b);
        break;
      case 1:  // after IAC
        if (b == 255) {
          data += char(b);
          telnetState_ = 0;
        } else if (b >= 251 && b <= 254) {
          telnetCommands += char(255);
          telnetCommands += char(b);
          telnetState_ = b;
        } else {
          telnetState_ = b == 250 ? 2 : 0;
        }
        break;
      case 2:  // in a subnegotiation
        if (b == 255) telnetState_ = 3;
        break;
      case 3:
        telnetState_ = b == 240 ? 0 : 2;
        break;
      default: {  // the option of a WILL, WONT, DO or DONT
        int verb = telnetState_;
        telnetCommands += char(b);
        if (verb == 251) replies += std::string("\xff\xfd") + char(b);
        if (verb == 253) replies += std::string("\xff\xfb") + char(b);
        telnetState_ = 0;
      }
    }
  }
  if (!replies.empty() && master >= 0) {
    ssize_t ignored = write(master, replies.data(), replies.size());
    (void)ignored;
  }
  return data;
}

void PtyDoor::AttachMaster(int fd) {
  master = fd;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  tcgetattr(master, &handedOver);
}

void PtyDoor::Pump(int ms) {
  int64_t end = NowMs() + ms;
  char buf[4096];
  while (true) {
    int64_t left = end - NowMs();
    if (left < 0) left = 0;
    pollfd p{master, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r <= 0) return;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return;
    raw.append(buf, static_cast<size_t>(n));
    std::string data = FromLine(buf, static_cast<size_t>(n));
    std::string utf8;
    for (char c : data) {
      auto b = static_cast<unsigned char>(c);
      // Control bytes pass to the emulator; the rest are CP437 glyphs, unless the terminal
      // shows UTF-8.
      if (b < 32 || b == 127 || utf8Terminal)
        utf8 += c;
      else
        AppendUtf8(utf8, Cp437ToUnicode(b));
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
  }
}

bool PtyDoor::WaitForText(const std::string& text, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    if (ScreenText().find(text) != std::string::npos) return true;
    Pump(50);
  }
  return ScreenText().find(text) != std::string::npos;
}

bool PtyDoor::WaitForBytes(const std::string& bytes, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    if (raw.find(bytes) != std::string::npos) return true;
    Pump(50);
  }
  return raw.find(bytes) != std::string::npos;
}

void PtyDoor::Send(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out += c;
    if (telnet && c == '\xff') out += c;
  }
  ssize_t ignored = write(master, out.data(), out.size());
  (void)ignored;
}

void PtyDoor::SendRaw(const std::string& bytes) {
  ssize_t ignored = write(master, bytes.data(), bytes.size());
  (void)ignored;
}

void PtyDoor::Hangup() {
  if (master >= 0) {
    tcgetattr(master, &atExit);
    close(master);
    master = -1;
  }
}

void PtyDoor::Signal(int sig) {
  if (pid > 0 && !exited_) kill(pid, sig);
}

int PtyDoor::WaitExit(int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (!exited_) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      exited_ = true;
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (NowMs() >= end) return -1;
    if (master >= 0)
      Pump(20);
    else
      usleep(20000);
  }
  if (master >= 0) {
    Pump(50);
    tcgetattr(master, &atExit);
  }
  return exitCode_;
}

std::string PtyDoor::Row(int row) const {
  std::string out;
  for (int col = 0; col < 80; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
    if (cell.chars[0] == 0)
      out += ' ';
    else
      AppendUtf8(out, cell.chars[0]);
  }
  return out;
}

std::string PtyDoor::ScreenText() const {
  std::string out;
  for (int row = 1; row <= 25; ++row) out += Row(row) + "\n";
  return out;
}

int PtyDoor::ForegroundAt(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
  int idx = cell.fg.indexed.idx;
  if (cell.attrs.bold && idx < 8) idx += 8;
  return idx;
}

bool PtyDoor::BlinkAt(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  return cell.attrs.blink;
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SampleDoorSys(const std::string& callerName, int minutesLeft) {
  const char* lines[52] = {"COM1:",
                           "38400",
                           "8",
                           "1",
                           "38400",
                           "Y",
                           "N",
                           "Y",
                           "Y",
                           "",
                           "Springfield",
                           "555-0100",
                           "555-0101",
                           "SECRET",
                           "50",
                           "12",
                           "12-20-26",
                           "3600",
                           "",
                           "GR",
                           "24",
                           "N",
                           "1,2",
                           "1",
                           "12-31-27",
                           "42",
                           "Z",
                           "3",
                           "4",
                           "100",
                           "5000",
                           "01-01-70",
                           "C:\\BBS\\MAIN",
                           "C:\\BBS\\GEN",
                           "Sysop Sam",
                           "Janie",
                           "00:00",
                           "Y",
                           "Y",
                           "Y",
                           "7",
                           "0",
                           "12-19-26",
                           "09:15",
                           "09:10",
                           "20",
                           "1",
                           "300",
                           "400",
                           "Regular caller",
                           "3",
                           "2"};
  std::string text;
  for (int i = 0; i < 52; ++i) {
    std::string line = i == 9 ? callerName : i == 18 ? std::to_string(minutesLeft) : lines[i];
    text += line + "\r\n";
  }
  return text;
}

namespace {
// Where line n (from 1) of a CR LF text starts; npos past its end.
size_t DropFileLineStart(const std::string& text, int n) {
  size_t pos = 0;
  for (int i = 1; i < n && pos != std::string::npos; ++i) {
    pos = text.find("\r\n", pos);
    if (pos != std::string::npos) pos += 2;
  }
  return pos < text.size() ? pos : std::string::npos;
}
}  // namespace

std::string DropFileLine(const std::string& text, int n) {
  size_t start = DropFileLineStart(text, n);
  if (start == std::string::npos) return "";
  return text.substr(start, text.find("\r\n", start) - start);
}

std::string WithDropFileLine(const std::string& text, int n, const std::string& value) {
  size_t start = DropFileLineStart(text, n);
  if (start == std::string::npos) throw std::runtime_error("no line " + std::to_string(n));
  std::string out = text;
  out.replace(start, text.find("\r\n", start) - start, value);
  return out;
}

std::string KelvarBinary() {
  return std::string(KELVAR_BINARY_DIR) + "/kelvar";
}

std::string KelvarSanitizedBinary() {
  return std::string(KELVAR_BINARY_DIR) + "/kelvar_san";
}

namespace {

// True when others may run the file: it is executable by them and every folder above it lets them
// through.
bool OthersMayRun(const fs::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (stat(dir.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (dir == dir.root_path()) break;
  }
  return true;
}

// A copy of the door in a folder of its own under /tmp that everybody may run, removed when the
// test program ends; binary is "" when no such copy could be made.
struct CopyForOthers {
  CopyForOthers() {
    char pattern[] = "/tmp/kelvar-bin-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    std::error_code error;
    fs::path copy = fs::path(dir) / "kelvar";
    fs::permissions(dir, fs::perms(0755), error);
    if (!error) fs::copy_file(KelvarBinary(), copy, error);
    if (!error) fs::permissions(copy, fs::perms(0755), error);
    if (!error && OthersMayRun(copy)) binary = copy.string();
  }
  ~CopyForOthers() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  CopyForOthers(const CopyForOthers&) = delete;
  CopyForOthers& operator=(const CopyForOthers&) = delete;
  std::string dir;
  std::string binary;
};

}  // namespace

std::string KelvarBinaryForOtherUsers() {
  if (OthersMayRun(KelvarBinary())) return KelvarBinary();
  static CopyForOthers copy;
  return copy.binary;
}

std::string MakeDemoDoorDir() {
  std::string dir = MakeTemporaryDirectory("kelvar-e2e");
  fs::path data = fs::path(KELVAR_SOURCE_DIR) / "data";
  for (const char* name :
       {"QT01.DAT", "0009.DAT", "0002.DAT", "HELP.DAT", "0006.DAT", "0005.DAT", "SYSOP.CFG"})
    fs::copy_file(data / name, fs::path(dir) / name);
  fs::create_directories(fs::path(dir) / "bulletins");
  std::string cmd = std::string(KELVAR_BINARY_DIR) + "/kelvar-questions import " +
                    (data / "questions.txt").string() + " " + dir + "/KELVAR.DAT >/dev/null";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("question import failed");
  return dir;
}
