#include <string>

#include "core/text_helpers.h"
#include "door/door.h"
#include "os/hangup_signals.h"

namespace {

constexpr int32_t kInactivityLimit = 300;
constexpr int kTimeThreshold = 2;
constexpr int32_t kSecondsPerDay = 86400;
// How long a node waits before it tries a lock another node holds again.
constexpr int64_t kLockRetryMicros = 20'000;

bool InPortResetWindow(int32_t idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

// "Keyboard timeout after 5.0 minutes . . ." for the 300-second limit.
std::string KeyboardTimeoutText() {
  return "Keyboard timeout after " + Decimal(kInactivityLimit / 60) + "." +
         Decimal(kInactivityLimit % 60 * 100 / 60) + " minutes . . .";
}

// Lets go of the caller line and takes it again; the caller is not hung up.
void ResetPort(Door& door) {
  door.port.DisarmCarrierLoss();
  door.port.Release();
  door.Delay(2);
  // The line is taken again as start-up took it: in the FOSSIL role a reopen that fails leaves
  // no driver's signature; a serial device that cannot be taken again has lost the caller.
  bool reacquired = door.port.Reacquire();
  if (door.ctx.useFossil) {
    door.ctx.fossilStatus = reacquired ? CallerPort::kFossilSignature : 0;
    door.CheckFossilStatus();
  } else if (!reacquired) {
    door.CarrierLost();
  }
  if (door.port.NoCarrier() != 0) door.CarrierLost();
  door.port.ArmCarrierLoss();
  door.ctx.isLocal = false;
}

}  // namespace

void Door::CheckTimeLimits(int32_t& lastKeyTime) {
  if (lastKeyTime < 1) lastKeyTime = ClockSeconds();
  int32_t idle = ClockSeconds() - lastKeyTime;
  if (idle < 0) idle += kSecondsPerDay;

  if (idle > kInactivityLimit) {
    NewLines(2);
    PrintAt(KeyboardTimeoutText(),
            {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
    Delay(3);
    ExitDoor(Goodbye::kShow);
  }
  if (ctx.timeLeft < kTimeThreshold) {
    NewLines(1);
    PrintAt("Sorry, but your time has expired!",
            {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
    ExitDoor(Goodbye::kShow);
  }
  screen.MoveCursor(ctx.cursorRow, ctx.cursorCol);
  if (!ctx.isLocal && InPortResetWindow(idle)) ResetPort(*this);
}

void Door::CarrierLost() {
  // The line is gone: notices raised by this routine's own output are not acted on again.
  port.DisarmCarrierLoss();
  if (ctx.localDisplay) {
    ClearScreen(0);
    screen.SetColor(12, 0);
    screen.MoveCursor(10, 20);
    ConsoleWrite("Carrier lost ...");
    screen.SetColor(11, 0);
    ConsoleWrite(" Loading " + ctx.bbsName + "\r\n");
  }
  ExitDoor(Goodbye::kSkip);
}

void Door::EndVisitIfHungUp() {
  if (port.IsOpen()) {
    if (HangupSignalled() || port.NoCarrier() != 0) CarrierLost();
  } else if (HangupSignalled()) {
    ExitDoor(Goodbye::kSkip);
  }
}

FileLock::Pause Door::LockPause() {
  return [this] {
    machine.RenderLocalScreen(screen);
    machine.Sleep(kLockRetryMicros, port.line());
    EndVisitIfHungUp();
  };
}
