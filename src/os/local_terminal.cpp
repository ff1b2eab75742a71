#include "platform/local_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/process_end.h"
#include "serial/hangup_signals.h"

namespace {

// How long curses waits after ESC for the rest of a key's sequence (or the letter of Alt+letter).
constexpr int kEscapeDelayMs = 25;
// A shell that has been hung up gets this long to end before it is killed.
constexpr int64_t kShellGraceMillis = 300;
constexpr long kShellPollNanos = 50'000'000;

// PC scan codes of the letters a-z.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};

// PC colour numbers (blue = 1, red = 4) to curses colours (red = 1, blue = 4).
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

std::string Extended(int scan) {
  return std::string(1, '\0') + char(scan);
}

int FunctionKeyScan(int code) {
  for (int n = 1; n <= 10; ++n) {
    if (code == KEY_F(n)) return 58 + n;
  }
  switch (code) {
    case KEY_UP:
      return 72;
    case KEY_DOWN:
      return 80;
    case KEY_LEFT:
      return 75;
    case KEY_RIGHT:
      return 77;
    case KEY_HOME:
    case KEY_A1:
      return 71;
    case KEY_END:
    case KEY_C1:
      return 79;
    case KEY_PPAGE:
    case KEY_A3:
      return 73;
    case KEY_NPAGE:
    case KEY_C3:
      return 81;
    case KEY_B2:
      return 76;
    case KEY_IC:
      return 82;
    case KEY_DC:
      return 83;
    case KEY_BTAB:
      return 15;
    default:
      return 0;
  }
}

// A duplicate of fd, closed on exec, wrapped in a stream for curses.
FILE* StreamOn(int fd, const char* mode) {
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return nullptr;
  FILE* stream = fdopen(copy, mode);
  if (stream == nullptr) close(copy);
  return stream;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

const char* ShellPath() {
  const char* shell = getenv("SHELL");
  if (shell != nullptr && shell[0] == '/' && access(shell, X_OK) == 0) return shell;
  return "/bin/sh";
}

// In the child: its own process group in the terminal's foreground (so the terminal's keys reach
// the shell and its jobs, and a hang-up reaches it through its group), the terminal as standard
// input, output and error, nothing else inherited, every signal back to its default, then the
// shell. Reports a failed exec through reportFd.
[[noreturn]] void ExecShell(int inFd, int outFd, int reportFd) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, nullptr);  // a background group may then take the terminal
  setpgid(0, 0);
  if (isatty(inFd)) tcsetpgrp(inFd, getpid());
  for (int sig :
       {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGCHLD}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) {
    int e = errno;
    (void)!write(reportFd, &e, sizeof e);
    _exit(127);
  }
  if (reportFd > 3) close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
  close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0);
  const char* shell = ShellPath();
  execl(shell, shell, "-i", static_cast<char*>(nullptr));
  int e = errno;
  (void)!write(reportFd, &e, sizeof e);
  _exit(127);
}

// A hang-up while the shell runs: SIGHUP (and SIGCONT, for a stopped one) to the shell's process
// group and to the job it has in the terminal's foreground, as a terminal that hangs up does.
void HangUpShell(pid_t shell, int terminalFd) {
  kill(-shell, SIGHUP);
  kill(-shell, SIGCONT);
  pid_t foreground = isatty(terminalFd) ? tcgetpgrp(terminalFd) : -1;
  if (foreground > 0 && foreground != shell && foreground != getpgrp()) {
    kill(-foreground, SIGHUP);
    kill(-foreground, SIGCONT);
  }
}

int64_t MonotonicMillis() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Waits for the shell to end, in WaitWithHangups so that a hang-up signal (one pending from before
// included) ends the wait at once. Then the shell is hung up, given a moment to go, and killed
// with its group when it is still there. Returns once the shell has been reaped.
void WaitForShell(pid_t shell, int terminalFd) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, shell, 0));
  // Without a pidfd (and during the grace) the wait looks for the shell's end in short slices.
  const timespec slice{0, kShellPollNanos};
  bool hungUp = false;
  int64_t killAt = 0;
  for (;;) {
    int status = 0;
    pid_t reaped = waitpid(shell, &status, WNOHANG);
    if (reaped == shell || (reaped < 0 && errno != EINTR)) break;
    if (!hungUp && HangupSignalled()) {
      hungUp = true;
      HangUpShell(shell, terminalFd);
      killAt = MonotonicMillis() + kShellGraceMillis;
    }
    if (hungUp && MonotonicMillis() >= killAt) {
      kill(-shell, SIGKILL);
      while (waitpid(shell, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    pollfd exited{pidfd, POLLIN, 0};
    WaitWithHangups(&exited, 1, pidfd >= 0 && !hungUp ? nullptr : &slice);
  }
  if (pidfd >= 0) close(pidfd);
}

}  // namespace

std::string DoorKeyFor(int code, bool functionKey, bool afterEscape) {
  if (functionKey) {
    if (code == KEY_ENTER) return "\r";
    if (code == KEY_BACKSPACE) return "\b";
    int scan = FunctionKeyScan(code);
    return scan != 0 ? Extended(scan) : "";
  }
  if (afterEscape) {
    if (code >= 'a' && code <= 'z') return Extended(kLetterScan[code - 'a']);
    if (code >= 'A' && code <= 'Z') return Extended(kLetterScan[code - 'A']);
    return "";
  }
  if (code == '\r' || code == '\n') return "\r";
  if (code == '\b' || code == 127) return "\b";
  uint8_t byte = 0;
  if (code <= 0 || !UnicodeToCp437(static_cast<char32_t>(code), byte)) return "";
  return std::string(1, static_cast<char>(byte));
}

struct LocalTerminal::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  bool active = false;  // in curses mode (not handed to a shell, not stopped)
};

LocalTerminal::LocalTerminal(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}

LocalTerminal::~LocalTerminal() {
  Stop();
}

bool LocalTerminal::Start() {
  if (curses_ != nullptr) return curses_->active;
  // The glyphs need a Unicode character set; a plain ASCII locale (LANG unset, as BBSes often
  // start doors) is taken to mean a UTF-8 terminal.
  setlocale(LC_CTYPE, "");
  if (strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) setlocale(LC_CTYPE, "C.UTF-8");
  curses_ = new Curses;
  curses_->out = StreamOn(outFd_, "w");
  curses_->in = StreamOn(inFd_, "r");
  if (curses_->out != nullptr && curses_->in != nullptr) {
    curses_->screen = newterm(nullptr, curses_->out, curses_->in);
  }
  if (curses_->screen == nullptr) {
    const char* term = getenv("TERM");
    WriteAll(outFd_, std::string("kelvar: cannot drive this terminal (TERM=") +
                         (term != nullptr ? term : "") + "); the local screen is off\r\n");
    if (curses_->out != nullptr) fclose(curses_->out);
    if (curses_->in != nullptr) fclose(curses_->in);
    curses_->out = curses_->in = nullptr;
    return false;
  }
  set_term(curses_->screen);
  curses_->active = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  if (has_colors()) {
    start_color();
    sixteenColors_ = COLORS >= 16 && COLOR_PAIRS > 128;
    colors_ = sixteenColors_ || COLOR_PAIRS >= 64;
    for (int bg = 0; bg < 8 && colors_; ++bg) {
      for (int fg = 0; fg < (sixteenColors_ ? 16 : 8); ++fg) {
        int pair = ColorPair(fg, bg);
        if (pair == 0) continue;
        short cursesFg = static_cast<short>(kPcToCurses[fg & 7] + (fg & 8));
        init_pair(static_cast<short>(pair), cursesFg, kPcToCurses[bg]);
      }
    }
  }
  lastValid_ = false;
  return true;
}

int LocalTerminal::ColorPair(int fg, int bg) const {
  if (sixteenColors_) return 1 + bg * 16 + fg;
  // Pair 0 is fixed as grey on black, so grey on black and black on black trade places.
  int index = bg * 8 + (fg & 7);
  if (index == 7) return 0;
  if (index == 0) return 7;
  return index;
}

void LocalTerminal::DrawCell(int row, int col, const Cell& cell) {
  wchar_t text[2] = {cell.ch == 0 ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
  int fg = cell.attr & 15;
  int bg = (cell.attr >> 4) & 7;
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colors_) {
    pair = static_cast<short>(ColorPair(fg, bg));
    if (!sixteenColors_ && (fg & 8)) attrs |= A_BOLD;
  } else {
    if (fg & 8) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  }
  cchar_t c;
  setcchar(&c, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row - 1, col - 1, &c);
}

void LocalTerminal::Render(const TextScreen& screen) {
  if (curses_ == nullptr || !curses_->active) return;
  if (lastValid_ && screen == last_) return;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      const Cell& cell = screen.At(row, col);
      if (!lastValid_ || cell != last_.At(row, col)) DrawCell(row, col, cell);
    }
  }
  if (!lastValid_ || screen.cursorVisible != last_.cursorVisible) {
    curs_set(screen.cursorVisible ? 1 : 0);
  }
  wmove(stdscr, screen.cursorRow - 1, screen.cursorCol - 1);
  wrefresh(stdscr);
  last_ = screen;
  lastValid_ = true;
}

std::optional<std::pair<int, bool>> LocalTerminal::NextEvent() {
  wint_t ch = 0;
  int result = wget_wch(stdscr, &ch);
  if (result == ERR) return std::nullopt;
  return std::make_pair(static_cast<int>(ch), result == KEY_CODE_YES);
}

std::string LocalTerminal::ReadKey() {
  if (curses_ == nullptr || !curses_->active) return "";
  while (true) {
    std::optional<std::pair<int, bool>> event = pending_ ? pending_ : NextEvent();
    pending_.reset();
    if (!event) return "";
    auto [code, functionKey] = *event;
    if (functionKey && code == KEY_RESIZE) {
      // The terminal changed size: draw everything again at the next render.
      lastValid_ = false;
      clearok(curscr, TRUE);
      continue;
    }
    if (!functionKey && code == 27) {
      // ESC with a letter hard behind it is Alt+letter; anything else stays for the next read.
      std::optional<std::pair<int, bool>> next = NextEvent();
      if (next && !next->second) {
        std::string alt = DoorKeyFor(next->first, false, true);
        if (!alt.empty()) return alt;
      }
      pending_ = next;
      return "\x1b";
    }
    std::string key = DoorKeyFor(code, functionKey);
    if (!key.empty()) return key;
  }
}

void LocalTerminal::Beep() {
  if (curses_ != nullptr && curses_->active) beep();
}

void LocalTerminal::RunShell(const TextScreen& screen) {
  if (curses_ == nullptr || !curses_->active) return;
  Render(screen);
  def_prog_mode();
  endwin();
  curses_->active = false;

  int report[2];
  int startError = 0;
  if (pipe2(report, O_CLOEXEC) != 0) {
    startError = errno;
  } else {
    pid_t child = fork();
    if (child == 0) ExecShell(inFd_, outFd_, report[1]);
    close(report[1]);
    if (child < 0) {
      startError = errno;
    } else {
      setpgid(child, child);  // as the child does, whichever runs first
      ssize_t n;
      do {
        n = read(report[0], &startError, sizeof startError);
      } while (n < 0 && errno == EINTR);
      if (n != static_cast<ssize_t>(sizeof startError)) startError = 0;
      WaitForShell(child, inFd_);
    }
    close(report[0]);
  }

  // The shell's group (or a job it left behind) has the terminal's foreground; take it back.
  if (isatty(inFd_) && tcgetpgrp(inFd_) != getpgrp()) {
    struct sigaction ignore {
    }, oldTtou{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &oldTtou);
    tcsetpgrp(inFd_, getpgrp());
    sigaction(SIGTTOU, &oldTtou, nullptr);
  }

  reset_prog_mode();
  curses_->active = true;
  lastValid_ = false;
  clearok(curscr, TRUE);
  Render(screen);
  if (startError != 0) {
    ThrowDosError(DosErrorNumberFor(startError),
                  std::string("starting the shell ") + ShellPath() + ": " + strerror(startError));
  }
}

void LocalTerminal::StopShowing(const TextScreen& screen) {
  if (curses_ == nullptr || !curses_->active) {
    Stop();
    return;
  }
  Render(screen);
  set_term(curses_->screen);
  const char* alternate = tigetstr(const_cast<char*>("smcup"));
  bool hidesScreen = alternate != nullptr && alternate != reinterpret_cast<char*>(-1);
  Stop();
  if (!hidesScreen) return;
  int last = 0;
  std::vector<std::string> rows;
  for (int row = 1; row <= 23; ++row) {
    std::string text;
    for (int col = 1; col <= TextScreen::kCols; ++col) text += char(screen.At(row, col).ch);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    if (!text.empty()) last = row;
    rows.push_back(Cp437ToUtf8(text));
  }
  std::string out;
  for (int row = 1; row <= last; ++row) out += rows[row - 1] + "\r\n";
  WriteAll(outFd_, out);
}

void LocalTerminal::Stop() {
  if (curses_ == nullptr) return;
  if (curses_->screen != nullptr) {
    set_term(curses_->screen);
    if (curses_->active) endwin();
    delscreen(curses_->screen);
  }
  if (curses_->out != nullptr) fclose(curses_->out);
  if (curses_->in != nullptr) fclose(curses_->in);
  delete curses_;
  curses_ = nullptr;
  pending_.reset();
  lastValid_ = false;
}
