#include <string>

#include "core/colors.h"
#include "core/escape_sequences.h"
#include "core/local_date_time.h"
#include "core/text_helpers.h"
#include "door/caller_terminal.h"
#include "door/door.h"

namespace {

constexpr int kTimeStep = 5;
constexpr int kLastRestoredRow = 23;

// The help version with the toggles' new marks, whichever version was on screen.
void ShowHelpVersion(Door& door) {
  // Clearing the flag first forces ToggleHelpLine into its help branch; otherwise a help line
  // already on screen would switch to the status version.
  door.helpLineShown = false;
  door.ToggleHelpLine();
}

// Held at the field's limits, as the level is: thousands of presses of a held key must never wrap
// the adjustment round and take the caller's time away.
void AdjustTime(Door& door, int minutes) {
  door.ctx.timeAdjust = ClampInt16(door.ctx.timeAdjust + minutes);
  door.RefreshStatus();
}

// A level read as "unlimited" (4294967295, held at the field's limit) stays at the limit.
void AdjustLevel(Door& door, int step) {
  // The sum is made in double so that a step up from the int32 limit cannot overflow before the
  // clamp.
  door.ctx.securityLevel = ClampInt32(static_cast<double>(door.ctx.securityLevel) + step);
  door.RefreshStatus();
}

// ALT-X and ALT-N: PCBoard's sysop flag goes to the key's letter, or back to blank.
void TogglePcbSysopFlag(Door& door, const std::string& letter) {
  DoorContext& ctx = door.ctx;
  if (ctx.dropFileKind == DropFileKind::PcboardSys || ctx.dropFileKind == DropFileKind::UsersSys)
    ctx.pcbSysopFlag = ctx.pcbSysopFlag == letter ? " " : letter;
  if (door.terminal.localDisplay) door.RefreshStatus();
}

void SwitchLocalDisplay(Door& door) {
  TextScreen& screen = door.terminal.screen;
  if (!door.terminal.localDisplay) {
    door.terminal.localDisplay = true;
    screen.SetTextArea(1, 25);
    screen.MoveCursor(24, 1);
    screen.ShowCursor(true);
    for (int row = 24; row <= 25; ++row) {
      for (int col = 1; col <= TextScreen::kCols; ++col)
        screen.WriteCell(row, col, ' ', kStatusAttr);
    }
    screen.SetColor(7, 0);
    screen.SetTextArea(1, 23);
    screen.MoveCursor(1, 1);
    screen.ShowCursor(true);
    door.RefreshStatus();
    return;
  }
  door.terminal.localDisplay = false;
  screen.SetTextArea(1, 25);
  screen.SetColor(7, 0);
  screen.MoveCursor(1, 1);
  screen.ShowCursor(false);
  screen.ClearTextArea();
}

int MinuteOfDay(const LocalDateTime& time) {
  return time.hour * 60 + time.minute;
}

// What a shell or chat interrupts: the screen and the tracked cursor. The entry being typed is
// its GetInput's own and comes through untouched.
struct Interrupted {
  Door& door;
  ScreenBuffer screen{};
  int16_t row = 0;
  int16_t col = 0;

  explicit Interrupted(Door& session)
      : door(session), row(door.terminal.cursorRow), col(door.terminal.cursorCol) {
    door.terminal.ScreenSave(screen);
  }
  void PutBack() const {
    door.ScreenRestore(screen);
    door.terminal.cursorRow = row;
    door.terminal.cursorCol = col;
    door.terminal.PrintAt(
        "", {.fg = kWhite, .row = door.terminal.cursorRow, .col = door.terminal.cursorCol});
  }
};

struct RunAttr {
  int fg = 0;
  int bg = 0;
  bool blink = false;

  // The low byte of a cell is the character. Above it lie four bits of foreground, three of
  // background and one of blink: 0xCE41 is "A" in 14 on 4, blinking.
  explicit RunAttr(uint16_t cell)
      : fg((cell >> 8) & 15), bg((cell >> 12) & 7), blink(((cell >> 15) & 1) != 0) {}
  bool operator==(const RunAttr&) const = default;
};

void SendRun(CallerTerminal& terminal, const std::string& text, const RunAttr& attr, bool newLine) {
  terminal.PrintAt(text, {.fg = attr.fg, .bg = attr.bg, .blink = attr.blink, .newLine = newLine});
}

}  // namespace

void Door::HandleSysopKey(int code) {
  switch (code) {
    case SysopKey::kUp:
      AdjustTime(*this, -kTimeStep);
      break;
    case SysopKey::kDown:
      AdjustTime(*this, kTimeStep);
      break;
    case SysopKey::kLeft:
      AdjustLevel(*this, -1);
      break;
    case SysopKey::kRight:
      AdjustLevel(*this, 1);
      break;
    case SysopKey::kHome:
      ToggleHelpLine();
      break;
    case SysopKey::kF3:
      ctx.printerOn = !ctx.printerOn;
      ShowHelpVersion(*this);
      break;
    case SysopKey::kF4:
      ctx.pageBell = !ctx.pageBell;
      ShowHelpVersion(*this);
      break;
    case SysopKey::kF5:
      SysopShell();
      break;
    case SysopKey::kF7:
      ctx.callerAlarm = !ctx.callerAlarm;
      ShowHelpVersion(*this);
      break;
    case SysopKey::kF8:
      // This case has no break and counts on ExitDoor not returning; otherwise control would run
      // on into the display switch.
      ExitDoor(Goodbye::kShow);
    case SysopKey::kF9:
      SwitchLocalDisplay(*this);
      break;
    case SysopKey::kF10:
      // The check keeps a second F10 from starting a chat inside the chat.
      if (!chatActive) SysopChat();
      break;
    case SysopKey::kAltX:
      TogglePcbSysopFlag(*this, "X");
      break;
    case SysopKey::kAltN:
      TogglePcbSysopFlag(*this, "N");
      break;
    default:
      // ESC ends a chat's entry inside GetInput; every other key does nothing.
      break;
  }
}

void Door::SysopShell() {
  Interrupted interrupted(*this);
  terminal.NewLines(1);
  terminal.PrintAt("Sysop has exited to DOS ...", {.fg = kLightRed, .newLine = true});
  terminal.NewLines(1);
  terminal.screen.SetTextArea(1, 25);
  terminal.screen.ClearTextArea();

  machine.RunShell(terminal.screen);
  // A caller who hung up while the sysop was in the shell ends the visit now.
  EndVisitIfHungUp();

  terminal.screen.ClearTextArea();
  input.lastKeyTime = ClockSeconds();
  ClearScreen(0);
  terminal.NewLines(2);
  terminal.PrintAt("I'm back. Thanks for waiting!",
                   {.fg = kLightCyan, .newLine = true, .centre = true});
  PressEnter();
  interrupted.PutBack();
}

void Door::SysopChat() {
  bool displayBefore = terminal.localDisplay;
  terminal.localDisplay = true;
  Interrupted interrupted(*this);

  ClearScreen(0);
  LocalDateTime started = machine.Now();
  terminal.PrintAt(
      "Sysop CHAT active at " + HhMm(started),
      {.fg = kWhite, .row = terminal.cursorRow, .col = terminal.cursorCol, .newLine = true});
  chatActive = true;
  terminal.cursorRow = 3;
  terminal.cursorCol = 1;
  terminal.screen.MoveCursor(3, 1);
  EntryEnd end = EntryEnd::kEntered;
  while (end != EntryEnd::kChatEscape) {
    end = GetInput({.echoFg = kLightGreen, .promptFg = kLightCyan, .echo = true}).end;
    terminal.screen.MoveCursor(terminal.cursorRow, terminal.cursorCol);
  }

  terminal.NewLines(2);
  LocalDateTime ended = machine.Now();
  terminal.PrintAt(
      "Sysop CHAT ended at " + HhMm(ended),
      {.fg = kWhite, .row = terminal.cursorRow, .col = terminal.cursorCol, .newLine = true});
  int chatMinutes = MinuteOfDay(ended) - MinuteOfDay(started);
  if (chatMinutes < 0) chatMinutes += kMinutesPerDay;
  ctx.timeAdjust = ClampInt16(ctx.timeAdjust - chatMinutes);
  RefreshStatus();

  chatActive = false;
  terminal.localDisplay = displayBefore;
  if (!displayBefore) {
    terminal.screen.SetColor(7, 0);
    terminal.screen.SetTextArea(1, 25);
    terminal.screen.ClearTextArea();
  }
  PressEnter();
  interrupted.PutBack();
}

void Door::ScreenRestore(const ScreenBuffer& buffer) {
  ClearScreen(0);
  terminal.RepaintSaved(buffer);
}

void CallerTerminal::RepaintSaved(const ScreenBuffer& buffer) {
  RunAttr runAttr(buffer[0]);
  std::string run;
  for (int row = 1; row <= kLastRestoredRow; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      uint16_t cell = buffer[static_cast<size_t>((row - 1) * TextScreen::kCols + (col - 1))];
      RunAttr cellAttr(cell);
      std::string ch(1, static_cast<char>(cell & 0xFF));
      if (cellAttr == runAttr) {
        run += ch;
        continue;
      }
      SendRun(*this, run, runAttr, false);
      SendRun(*this, ch, cellAttr, false);
      run.clear();
      runAttr = cellAttr;
    }
    SendRun(*this, run, runAttr, row < kLastRestoredRow);
    run.clear();
  }
  // A full row wraps the local console at its right edge before the line end, which scrolls the
  // local copy; the local screen takes the saved cells themselves.
  if (!localDisplay) return;
  for (int row = 1; row <= kLastRestoredRow; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      uint16_t cell = buffer[static_cast<size_t>((row - 1) * TextScreen::kCols + (col - 1))];
      screen.WriteCell(row, col, static_cast<uint8_t>(cell & 0xFF),
                       static_cast<uint8_t>(cell >> 8));
    }
  }
}
