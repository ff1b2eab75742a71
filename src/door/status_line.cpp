/*
 * Keeps the caller's time counters current and draws the two status rows below the 23-row text
 * area. RefreshStatus recomputes the counters from the clock, passes the visit's state to the
 * machine services and then, if the local display is on, draws the status version. ToggleHelpLine
 * swaps that version with a list of the sysop's keys, and helpLineShown records which one is up.
 * Both drawing functions work between BeginDrawing and EndDrawing, which open rows 24 and 25 for
 * writing and afterwards give the screen back to the caller's output.
 */
#include <string>
#include <string_view>

#include "core/colors.h"
#include "core/text_helpers.h"
#include "door/door.h"

namespace {

constexpr uint8_t kNodeAttr = 0x4E;  // yellow on red
constexpr uint8_t kFlagAttr = 0xF0;  // blinking black on light grey
// Codes 24 to 27 are control codes in a character stream but arrows in the PC character set; they
// go straight into screen cells, so they show as glyphs.
constexpr char kUpArrow = 24;
constexpr char kDownArrow = 25;
constexpr char kRightArrow = 26;
constexpr char kLeftArrow = 27;

// Writes the status rows cell by cell from an internal cursor; nothing moves the screen's cursor.
struct RowWriter {
  TextScreen& screen;
  int row;
  int col = 1;

  void MoveTo(int column) { col = column; }
  void Put(std::string_view text, uint8_t attr = kStatusAttr) {
    for (char c : text) screen.WriteCell(row, col++, static_cast<uint8_t>(c), attr);
  }
};

bool PcboardCall(const DoorContext& door) {
  return door.dropFileKind == DropFileKind::PcboardSys ||
         door.dropFileKind == DropFileKind::UsersSys;
}

// The node number in yellow on red; a one-digit node takes a blank after it.
void PutNodeNumber(const DoorContext& door, RowWriter& row) {
  row.Put(Decimal(door.nodeNumber), kNodeAttr);
  // Keeps the text that follows at column 3 for nodes 1 to 99.
  if (door.nodeNumber < 10) row.Put(" ");
}

// A minutes field: four positions from column 70 above 999, else three from column 71.
void PutMinutes(RowWriter& row, int minutes) {
  // Both forms end in column 73, so column 74 stays free for the sysop flag and 75 for the clock.
  if (minutes > 999) {
    row.MoveTo(70);
    row.Put(RightAlign(Decimal(minutes), 4));
  } else {
    row.MoveTo(71);
    row.Put(RightAlign(Decimal(minutes), 3));
  }
}

// timesOn as the status row shows it: thousands separated by a comma, small counts in the
// numeric print form.
std::string TimesOnPicture(int timesOn) {
  if (timesOn >= 1000) {
    // The remainder is padded back to three digits: 12045 gives 12 and "45", shown as "12,045".
    std::string rest = Decimal(timesOn % 1000);
    return Decimal(timesOn / 1000) + "," + std::string(3 - rest.size(), '0') + rest;
  }
  if (timesOn >= 10) return Decimal(timesOn);
  return NumericPrintForm(timesOn);
}

void BeginDrawing(TextScreen& screen) {
  screen.ShowCursor(false);
  screen.SetTextArea(1, 25);
  // Fields are drawn at fixed columns with gaps between them, so leftovers of the other version
  // would show through without this.
  screen.ClearRows(24, 25, kStatusAttr);
}

// The screen's cursor goes back to the tracked one.
void EndDrawing(CallerTerminal& terminal) {
  TextScreen& screen = terminal.screen;
  // Ending the text area at row 23 keeps the caller's output from scrolling the status rows away.
  screen.SetTextArea(1, 23);
  screen.SetColor(15, 0);
  screen.MoveCursor(terminal.cursorRow, terminal.cursorCol);
  screen.ShowCursor(true);
}

void UpdateTimeCounters(TimeAccount& account, DoorContext& door, const LocalDateTime& now) {
  int minute = now.hour * 60 + now.minute;
  // A clock behind the start minute means midnight has passed: entry at 23:50 (1430) and now 00:10
  // (10) gives 1450, so 20 minutes in the door.
  if (minute < account.doorStartMinute) minute += 1440;
  account.nowMinute = static_cast<int16_t>(minute);
  account.minutesInDoor = static_cast<int16_t>(account.nowMinute - account.doorStartMinute);
  int used = account.nowMinute - door.logonMinute;
  // Needed when the logon was before midnight but the door started after it: logon at 1430 and now
  // 10 gives -1420, corrected to 20.
  if (used < 0) used += 1440;
  door.minutesUsed = static_cast<int16_t>(used);
  // timeAdjust is subtracted, so a negative value gives time: 60 minutes at entry, an adjustment
  // of -5 and 20 minutes in the door leave 45.
  int left = door.minutesLeftAtEntry - door.timeAdjust - account.minutesInDoor;
  door.timeLeft = left < 1 ? 0 : ClampInt16(left);
}

void DrawStatusVersion(CallerTerminal& terminal, const DoorContext& door,
                       const DoorIdentity& identity, const LocalDateTime& now) {
  TextScreen& screen = terminal.screen;
  BeginDrawing(screen);

  RowWriter top{screen, 24};
  PutNodeNumber(door, top);
  top.Put("(" + door.connectSpeed);
  if (!terminal.isLocal && door.errorCorrected) top.Put("E");
  top.Put(") " + door.fullName);
  std::string title = identity.title + identity.version;
  int titleCol = (79 - static_cast<int>(title.size())) / 2;
  // A long caller name pushes the centred title right: a 19-character title belongs at column 30,
  // but if the name ends with the cursor at 34 it starts at 36. The minutes, flag and clock are
  // drawn later and overwrite whatever reaches their cells.
  if (top.col > titleCol) titleCol = top.col + 2;
  top.MoveTo(titleCol);
  top.Put(title);
  PutMinutes(top, door.minutesUsed);
  if (PcboardCall(door)) {
    top.MoveTo(74);
    top.Put(PadRight(door.pcbSysopFlag, 1), kFlagAttr);
  }
  top.MoveTo(75);
  top.Put(PadRight(door.logonTime, 5));

  RowWriter bottom{screen, 25};
  bottom.Put(terminal.ansiDetected ? "G" : "A");
  bottom.MoveTo(3);
  bottom.Put("(" + door.lastCallDate + ")  ");
  bottom.MoveTo(15);
  bottom.Put("Sec(0)=" + Decimal(door.securityLevel));
  bottom.MoveTo(27);
  bottom.Put("Times On=" + TimesOnPicture(door.timesOn) + "  Up:Dn=" + Decimal(door.uploads) + ":" +
             Decimal(door.downloads));
  bottom.MoveTo(60);
  bottom.Put("HOME=Help");
  PutMinutes(bottom, door.timeLeft);
  bottom.MoveTo(75);
  bottom.Put(HhMm(now));

  EndDrawing(terminal);
}

void DrawHelpVersion(CallerTerminal& terminal, const DoorContext& door) {
  TextScreen& screen = terminal.screen;
  BeginDrawing(screen);

  RowWriter top{screen, 24};
  PutNodeNumber(door, top);
  if (PcboardCall(door)) {
    top.Put(std::string("ALT-N = NEXT   ALT-X = DOS    ") + kUpArrow + " = Time+   " + kDownArrow +
            " = Time-   " + kRightArrow + " = Level+   " + kLeftArrow + " = Level-");
  } else {
    top.Put(std::string(" ") + kUpArrow + " = Add Time     " + kDownArrow +
            " = Subtract Time     " + kRightArrow + " = Add Level     " + kLeftArrow +
            " = Subtract Level ");
  }

  RowWriter bottom{screen, 25};
  // The blanks inside the brackets fall on columns 12, 24 and 47, where the Y or N marks are
  // written below; changing this text means moving those columns too.
  bottom.Put("  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  auto yesNo = [](bool flag) { return flag ? "Y" : "N"; };
  bottom.MoveTo(12);
  bottom.Put(yesNo(door.printerOn));
  bottom.MoveTo(24);
  bottom.Put(yesNo(door.pageBell));
  bottom.MoveTo(47);
  bottom.Put(yesNo(door.callerAlarm));

  EndDrawing(terminal);
}

}  // namespace

void Door::RefreshStatus() {
  LocalDateTime now = machine.Now();
  UpdateTimeCounters(timeAccount, ctx, now);
  // Comes after the counters, whose timeLeft it passes on, and before the display check, so the
  // visit's description stays current with the local display off.
  DescribeVisit();
  if (!terminal.localDisplay) return;
  // Any refresh replaces the help version, so the flag must drop here or the next toggle would go
  // the wrong way.
  helpLineShown = false;
  DrawStatusVersion(terminal, ctx, identity, now);
}

void Door::ToggleHelpLine() {
  if (!helpLineShown) {
    helpLineShown = true;
    // The flag changes even with the display off; only the drawing is skipped.
    if (terminal.localDisplay) DrawHelpVersion(terminal, ctx);
  } else {
    helpLineShown = false;
    if (terminal.localDisplay) RefreshStatus();
  }
}

void Door::SetVisitPhase(VisitPhase phase, int32_t question) {
  visitPhase = phase;
  // A question number is kept only in the question phase, so a later phase never carries an old
  // one.
  visitQuestion = phase == VisitPhase::kQuestion ? question : 0;
  DescribeVisit();
}

// Sends the time left as last computed; a phase change alone does not recompute it.
void Door::DescribeVisit() {
  machine.DescribeVisit({.node = ctx.nodeNumber,
                         .caller = ctx.fullName,
                         .minutesLeft = ctx.timeLeft,
                         .phase = visitPhase,
                         .question = visitQuestion});
}
