#include "door/sysop_keys.h"

#include <string>

#include "bbs/door_context.h"
#include "door/exit_door.h"
#include "door/hang_up.h"
#include "door/input_engine.h"
#include "door/prompts.h"
#include "platform/machine.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace {

constexpr int kTimeStep = 5;
constexpr int kMinutesPerDay = 1440;
constexpr int kLastRestoredRow = 23;
constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
const std::string kEscapeText(1, '\x1b');

void Toggle(Flag& flag) {
  flag = flag == kTrue ? kFalse : kTrue;
}

// The help version with the toggles' new marks, whichever version was on screen.
void ShowHelpVersion() {
  helpLineShown = 0;
  ToggleHelpLine();
}

void AdjustTime(int minutes) {
  door.timeAdjust = static_cast<int16_t>(door.timeAdjust + minutes);
  RefreshStatus();
}

// A level read as "unlimited" (4294967295, held at the field's limit) stays at the limit.
void AdjustLevel(int step) {
  door.securityLevel = ClampInt32(static_cast<double>(door.securityLevel) + step);
  RefreshStatus();
}

// ALT-X and ALT-N: PCBoard's sysop flag goes to the key's letter, or back to blank.
void TogglePcbSysopFlag(const std::string& letter) {
  if (door.dropFileKind == DropFileKind::PcboardSys ||
      door.dropFileKind == DropFileKind::UsersSys) {
    door.pcbSysopFlag = door.pcbSysopFlag == letter ? " " : letter;
  }
  if (door.localDisplay == kTrue) RefreshStatus();
}

void SwitchLocalDisplay() {
  if (door.localDisplay == kFalse) {
    door.localDisplay = kTrue;
    ScreenSetTextArea(1, 25);
    ScreenMoveCursor(24, 1);
    ScreenShowCursor(true);
    for (int row = 24; row <= 25; ++row) {
      for (int col = 1; col <= TextScreen::kCols; ++col)
        ScreenWriteCell(row, col, ' ', kStatusAttr);
    }
    ScreenSetColor(7, 0);
    ScreenSetTextArea(1, 23);
    ScreenMoveCursor(1, 1);
    ScreenShowCursor(true);
    RefreshStatus();
    return;
  }
  door.localDisplay = kFalse;
  ScreenSetTextArea(1, 25);
  ScreenSetColor(7, 0);
  ScreenMoveCursor(1, 1);
  ScreenShowCursor(false);
  ScreenClearTextArea();
}

LocalDateTime TimeOfDay() {
  return TheMachine().Now();
}

std::string HoursMinutes(const LocalDateTime& time) {
  return TwoDigits(time.hour) + ":" + TwoDigits(time.minute);
}

int MinuteOfDay(const LocalDateTime& time) {
  return time.hour * 60 + time.minute;
}

// What a shell or chat interrupts: the screen, the tracked cursor and the entry so far.
struct Interrupted {
  ScreenBuffer screen{};
  int16_t row = 0;
  int16_t col = 0;
  std::string text;

  Interrupted() {
    ScreenSave(screen);
    row = door.cursorRow;
    col = door.cursorCol;
    text = inputText;
  }
  void PutBack() const {
    ScreenRestore(screen);
    door.cursorRow = row;
    door.cursorCol = col;
    PrintAt("", 15, 0, 0, 0, door.cursorRow, door.cursorCol, 0, 0, 0, 0);
    inputText = text;
  }
};

struct RunAttr {
  int fg = 0;
  int bg = 0;
  int blink = 0;

  explicit RunAttr(uint16_t cell)
      : fg((cell >> 8) & 15), bg((cell >> 12) & 7), blink((cell >> 15) & 1) {}
  bool operator==(const RunAttr&) const = default;
};

void SendRun(const std::string& text, const RunAttr& attr, int newLine) {
  PrintAt(text, attr.fg, attr.bg, attr.blink, 0, 0, 0, newLine, 0, 0, 0);
}

}  // namespace

void HandleSysopKey(int code) {
  switch (code) {
    case SysopKey::kUp:
      AdjustTime(-kTimeStep);
      break;
    case SysopKey::kDown:
      AdjustTime(kTimeStep);
      break;
    case SysopKey::kLeft:
      AdjustLevel(-1);
      break;
    case SysopKey::kRight:
      AdjustLevel(1);
      break;
    case SysopKey::kHome:
      ToggleHelpLine();
      break;
    case SysopKey::kF3:
      Toggle(door.printerOn);
      ShowHelpVersion();
      break;
    case SysopKey::kF4:
      Toggle(door.pageBell);
      ShowHelpVersion();
      break;
    case SysopKey::kF5:
      SysopShell();
      break;
    case SysopKey::kF7:
      Toggle(door.callerAlarm);
      ShowHelpVersion();
      break;
    case SysopKey::kF8:
      ExitDoor("Y");
    case SysopKey::kF9:
      SwitchLocalDisplay();
      break;
    case SysopKey::kF10:
      if (chatActive != 1) SysopChat();
      break;
    case SysopKey::kAltX:
      TogglePcbSysopFlag("X");
      break;
    case SysopKey::kAltN:
      TogglePcbSysopFlag("N");
      break;
    default:
      // ESC ends a chat's entry inside GetInput; every other key does nothing.
      break;
  }
}

void SysopShell() {
  Interrupted interrupted;
  NewLines(1);
  PrintAt("Sysop has exited to DOS ...", 12, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  NewLines(1);
  ScreenSetTextArea(1, 25);
  ScreenClearTextArea();

  TheMachine().RunShell();
  // A caller who hung up meanwhile ended the shell; the visit ends here.
  EndVisitIfHungUp();

  ScreenClearTextArea();
  door.lastKeyTime = ClockSeconds();
  ClearScreen(0);
  NewLines(2);
  PrintAt("I'm back. Thanks for waiting!", 11, 0, 0, 0, 0, 0, 1, 1, 0, 0);
  PressEnter();
  interrupted.PutBack();
}

void SysopChat() {
  Flag displayBefore = door.localDisplay;
  door.localDisplay = kTrue;
  Interrupted interrupted;

  ClearScreen(0);
  LocalDateTime started = TimeOfDay();
  PrintAt("Sysop CHAT active at " + HoursMinutes(started), 15, 0, 0, 0, door.cursorRow,
          door.cursorCol, 1, 0, 0, 0);
  chatActive = 1;
  door.cursorRow = 3;
  door.cursorCol = 1;
  ScreenMoveCursor(3, 1);
  while (inputText != kEscapeText) {
    GetInput(0, 0, 10, 0, 1, "", 11, 0, 0, 0, 1);
    ScreenMoveCursor(door.cursorRow, door.cursorCol);
  }

  inputText.clear();
  NewLines(2);
  LocalDateTime ended = TimeOfDay();
  PrintAt("Sysop CHAT ended at " + HoursMinutes(ended), 15, 0, 0, 0, door.cursorRow, door.cursorCol,
          1, 0, 0, 0);
  int chatMinutes = MinuteOfDay(ended) - MinuteOfDay(started);
  if (chatMinutes < 0) chatMinutes += kMinutesPerDay;
  door.timeAdjust = static_cast<int16_t>(door.timeAdjust - chatMinutes);
  RefreshStatus();

  chatActive = 0;
  door.localDisplay = displayBefore;
  if (displayBefore == kFalse) {
    ScreenSetColor(7, 0);
    ScreenSetTextArea(1, 25);
    ScreenClearTextArea();
  }
  PressEnter();
  interrupted.PutBack();
}

void ScreenRestore(const ScreenBuffer& buffer) {
  ClearScreen(0);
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
      SendRun(run, runAttr, 0);
      SendRun(ch, cellAttr, 0);
      run.clear();
      runAttr = cellAttr;
    }
    SendRun(run, runAttr, row < kLastRestoredRow ? 1 : 0);
    run.clear();
  }
  // A full row wraps the local console at its right edge before the line end, which scrolls the
  // local copy; the local screen takes the saved cells themselves.
  if (door.localDisplay != kTrue) return;
  for (int row = 1; row <= kLastRestoredRow; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      uint16_t cell = buffer[static_cast<size_t>((row - 1) * TextScreen::kCols + (col - 1))];
      ScreenWriteCell(row, col, static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8));
    }
  }
}
