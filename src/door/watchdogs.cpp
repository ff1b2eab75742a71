#include <algorithm>
#include <string>

#include "core/local_date_time.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "os/hangup_signals.h"

namespace {

constexpr int32_t kInactivityLimit = 300;
constexpr int kTimeThreshold = 2;
// How long a node waits before it tries a lock another node holds again.
constexpr int64_t kLockRetryMicros = 20'000;

struct IdleWindow {
  int32_t first;
  int32_t last;
};
constexpr IdleWindow kPortResetWindows[] = {{50, 55}, {110, 115}};

// A line that pauses in the reset is reset through the whole window; on any other line the reset
// changes nothing, so it is made once, in the window's first second, and input is never left
// waiting.
bool InPortResetWindow(int32_t idle, bool wholeWindow) {
  for (const IdleWindow& window : kPortResetWindows)
    if (wholeWindow ? idle >= window.first && idle <= window.last : idle == window.first)
      return true;
  return false;
}

// Seconds of idle time since the caller's last key, counted across midnight.
int32_t IdleSeconds(int32_t now, int32_t lastKeyTime) {
  int32_t idle = now - lastKeyTime;
  return idle < 0 ? idle + kSecondsPerDay : idle;
}

// "Keyboard timeout after 5.0 minutes . . ." for the 300-second limit.
std::string KeyboardTimeoutText() {
  return "Keyboard timeout after " + Decimal(kInactivityLimit / 60) + "." +
         Decimal(kInactivityLimit % 60 * 100 / 60) + " minutes . . .";
}

// Lets go of the caller line and takes it again; the caller is not hung up. Only a line that
// hands its settings back meanwhile (a serial device) is left unread for the pause.
void ResetPort(Door& door) {
  door.terminal.port.DisarmCarrierLoss();
  door.terminal.port.Release();
  if (door.terminal.port.PausesOnReset()) door.terminal.Delay(2);
  // The line is taken again as start-up took it: in the FOSSIL role a reopen that fails leaves
  // no driver's signature; a serial device that cannot be taken again has lost the caller.
  bool reacquired = door.terminal.port.Reacquire();
  if (door.lineSetup.useFossil) {
    door.lineSetup.fossilStatus = reacquired ? CallerPort::kFossilSignature : 0;
    door.CheckFossilStatus();
  } else if (!reacquired) {
    door.CarrierLost();
  }
  if (door.terminal.port.NoCarrier() != 0) door.CarrierLost();
  door.terminal.port.ArmCarrierLoss();
  door.terminal.isLocal = false;
}

// The inactivity timeout and the time limit: either ends the visit with its notice and the
// goodbye. Returns the seconds the caller has been idle.
int32_t EndVisitWhenTimeIsUp(Door& door, int32_t& lastKeyTime) {
  if (lastKeyTime < 1) lastKeyTime = door.ClockSeconds();
  int32_t idle = IdleSeconds(door.ClockSeconds(), lastKeyTime);
  if (idle <= kInactivityLimit && door.ctx.timeLeft >= kTimeThreshold) return idle;
  // A screen file cut short by a full line is on the local screen before the notice.
  door.terminal.ShowSent();
  if (idle > kInactivityLimit) {
    door.terminal.NewLines(2);
    door.terminal.PrintAt(KeyboardTimeoutText(),
                          {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
    door.terminal.Delay(3);
    door.ExitDoor(Goodbye::kShow);
  }
  door.terminal.NewLines(1);
  door.terminal.PrintAt("Sorry, but your time has expired!",
                        {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
  door.ExitDoor(Goodbye::kShow);
}

}  // namespace

void Door::CheckTimeLimits(int32_t& lastKeyTime) {
  int32_t idle = EndVisitWhenTimeIsUp(*this, lastKeyTime);
  terminal.screen.MoveCursor(terminal.cursorRow, terminal.cursorCol);
  if (!terminal.isLocal && InPortResetWindow(idle, terminal.port.PausesOnReset())) ResetPort(*this);
}

void Door::CheckTimeLimitsWhileLineFull() {
  // The minutes left change only with the minute of the clock.
  LocalDateTime now = machine.Now();
  if ((now.hour * 60 + now.minute) % 1440 != timeAccount.nowMinute % 1440) RefreshStatus();
  EndVisitWhenTimeIsUp(*this, input.lastKeyTime);
  machine.RenderLocalScreen(terminal.screen);
}

int Door::SecondsUntilTimeLimitsAct(int32_t lastKeyTime) {
  // An unset inactivity clock starts at the next check; time already short ends the visit there.
  if (lastKeyTime < 1 || ctx.timeLeft < kTimeThreshold) return 1;
  const int32_t idle = IdleSeconds(ClockSeconds(), lastKeyTime);
  if (idle >= kInactivityLimit) return 1;
  int32_t due = kInactivityLimit + 1 - idle;
  if (terminal.isLocal) return due;
  const bool wholeWindow = terminal.port.PausesOnReset();
  for (const IdleWindow& window : kPortResetWindows) {
    if (idle < window.first) due = std::min(due, window.first - idle);
    if (wholeWindow && idle >= window.first - 1 && idle < window.last) return 1;
  }
  return due;
}

void Door::CarrierLost() {
  terminal.ShowSent();
  // The line is gone: notices raised by this routine's own output are not acted on again.
  terminal.port.DisarmCarrierLoss();
  if (terminal.localDisplay) {
    ClearScreen(0);
    terminal.screen.SetColor(12, 0);
    terminal.screen.MoveCursor(10, 20);
    terminal.ConsoleWrite("Carrier lost ...");
    terminal.screen.SetColor(11, 0);
    terminal.ConsoleWrite(" Loading " + ctx.bbsName + "\r\n");
  }
  ExitDoor(Goodbye::kSkip);
}

void Door::EndVisitIfHungUp() {
  if (terminal.port.IsOpen()) {
    if (HangupSignalled() || terminal.port.NoCarrier() != 0) CarrierLost();
  } else if (HangupSignalled()) {
    ExitDoor(Goodbye::kSkip);
  }
}

FileLock::Pause Door::LockPause() {
  return [this] {
    machine.RenderLocalScreen(terminal.screen);
    machine.Sleep(kLockRetryMicros, terminal.port.line());
    EndVisitIfHungUp();
  };
}
