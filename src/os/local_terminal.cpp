#include "os/local_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/process_end.h"
#include "os/key_decoder.h"
#include "os/shell.h"
#include "os/unique_fd.h"

namespace {

// How long curses waits after ESC for the rest of a key's sequence (or the letter of Alt+letter).
constexpr int kEscapeDelayMs = 25;
// PC colour numbers (blue = 1, red = 4) to curses colours (red = 1, blue = 4).
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// A duplicate of fd, closed on exec, wrapped in a stream for curses.
FILE* StreamOn(int fd, const char* mode) {
  UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (!copy.Valid()) return nullptr;
  FILE* stream = fdopen(copy.Get(), mode);
  if (stream != nullptr) copy.Release();  // the stream's now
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

}  // namespace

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
  if (curses_->screen != nullptr) {
    set_term(curses_->screen);
    // A terminal that cannot place the cursor (TERM=dumb) would show nothing of the screen.
    const char* move = tigetstr(const_cast<char*>("cup"));
    if (move == nullptr || move == reinterpret_cast<char*>(-1)) {
      endwin();
      delscreen(curses_->screen);
      curses_->screen = nullptr;
    }
  }
  if (curses_->screen == nullptr) {
    const char* term = getenv("TERM");
    WriteAll(outFd_, std::string("kelvar: this terminal (TERM=") + (term != nullptr ? term : "") +
                         ") cannot show the door's screen: set TERM to the terminal's own type "
                         "(TERM=xterm-256color, linux, screen) and start again; until then the "
                         "local screen is off (kelvar monitor shows it)\r\n");
    if (curses_->out != nullptr) fclose(curses_->out);
    if (curses_->in != nullptr) fclose(curses_->in);
    curses_->out = curses_->in = nullptr;
    return false;
  }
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

int LocalTerminal::CutRows() const {
  if (curses_ == nullptr || !curses_->active || LINES >= TextScreen::kRows) return 0;
  return TextScreen::kRows + 1 - LINES;
}

std::string LocalTerminal::ShortNote() const {
  int cut = CutRows();
  if (cut == 0) return "";
  return "This terminal has " + std::to_string(LINES) + " rows, the door's screen 25: its top " +
         std::to_string(cut) + (cut == 1 ? " row is" : " rows are") + " not shown.";
}

void LocalTerminal::DrawTopNote() {
  std::string text = note_.empty() ? ShortNote() : note_;
  for (int col = 1; col <= TextScreen::kCols; ++col) {
    size_t at = static_cast<size_t>(col - 1);
    uint8_t ch = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    DrawCell(1, col, Cell{ch, 7});
  }
}

void LocalTerminal::Render(const TextScreen& screen) {
  if (curses_ == nullptr || !curses_->active) return;
  // On a terminal shorter than the screen the status rows stay whole at the bottom: the top rows
  // of the screen are cut, and the terminal's top row says so.
  int cut = CutRows();
  if (cut != lastCut_) {
    lastCut_ = cut;
    lastValid_ = false;
    werase(stdscr);
  }
  if (lastValid_ && screen == last_) return;
  int shift = cut == 0 ? 0 : cut - 1;
  for (int row = cut + 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      const Cell& cell = screen.At(row, col);
      if (!lastValid_ || cell != last_.At(row, col)) DrawCell(row - shift, col, cell);
    }
  }
  if (cut > 0) DrawTopNote();
  bool cursorShown = screen.cursorVisible && screen.cursorRow > cut;
  if (!lastValid_ || cursorShown != lastCursorShown_) curs_set(cursorShown ? 1 : 0);
  lastCursorShown_ = cursorShown;
  if (screen.cursorRow > cut) wmove(stdscr, screen.cursorRow - shift - 1, screen.cursorCol - 1);
  wrefresh(stdscr);
  last_ = screen;
  lastValid_ = true;
}

bool LocalTerminal::DrawNote(std::string_view text) {
  if (curses_ != nullptr && curses_->active && CutRows() > 0) {
    note_ = std::string(text);
    DrawTopNote();
    if (lastValid_ && last_.cursorRow > CutRows())
      wmove(stdscr, last_.cursorRow - CutRows(), last_.cursorCol - 1);
    wrefresh(stdscr);
    return true;
  }
  if (curses_ == nullptr || !curses_->active || LINES <= TextScreen::kRows) return false;
  for (int col = 1; col <= TextScreen::kCols; ++col) {
    size_t at = static_cast<size_t>(col - 1);
    uint8_t ch = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    DrawCell(TextScreen::kRows + 1, col, Cell{ch, 7});
  }
  if (lastValid_) wmove(stdscr, last_.cursorRow - 1, last_.cursorCol - 1);
  wrefresh(stdscr);
  return true;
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
      if (next && !next->second && (next->first == '[' || next->first == 'O') &&
          SkipUndecodedSequence(next->first == '['))
        continue;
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

bool LocalTerminal::SkipUndecodedSequence(bool csi) {
  for (bool first = true;; first = false) {
    std::optional<std::pair<int, bool>> event = NextEvent();
    // ESC O alone is Alt+O; ESC [ alone, or cut short, is no key either way.
    if (!event) return csi || !first;
    SequenceChar part =
        event->second ? SequenceChar::kNotPart : UndecodedSequenceChar(event->first);
    if (part == SequenceChar::kEnds) return true;
    if (part == SequenceChar::kNotPart) {
      pending_ = event;
      return csi || !first;
    }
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

  int startError = RunInteractiveShell(inFd_, outFd_);

  reset_prog_mode();
  curses_->active = true;
  lastValid_ = false;
  clearok(curscr, TRUE);
  Render(screen);
  if (startError != 0) {
    throw DosError{DosErrorNumberFor(startError),
                   std::string("starting the shell ") + ShellPath() + ": " + strerror(startError),
                   startError};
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
