#include <algorithm>
#include <string>

#include "core/process_end.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "dropfile/command_line.h"
#include "os/hangup_signals.h"

namespace {

// The goodbye, its drop file and letting the line empty wait for a stalled line no longer than a
// lost carrier takes.
constexpr int64_t kGoodbyeLimitMicros = 60'000'000;
// The BBS clears the caller's screen as soon as the door ends: the goodbye stays this long.
constexpr int64_t kGoodbyeHoldMicros = 1'000'000;

// Spaces that centre a line of the given shown length for a caller without ANSI: half the spare
// width of the 80 columns (the length capped at 78), halves going to the even number.
std::string CentringPad(size_t shownLength) {
  int spare = 80 - static_cast<int>(std::min<size_t>(shownLength, 78));
  int pad = spare / 2;
  if (spare % 2 != 0 && pad % 2 != 0) ++pad;
  return std::string(static_cast<size_t>(pad), ' ');
}

void GoodbyeLines(CallerTerminal& terminal, const std::string& bbsName,
                  const std::string& doorTitle) {
  std::string bbs = Trim(bbsName);
  std::string title = "Thank you for using ^" + doorTitle + "^";
  std::string reload = "Please wait while |" + bbs + "| reloads.";

  terminal.NewLines(1);
  if (terminal.ansiDetected) {
    terminal.PrintAt(title, {.fg = kYellow, .newLine = true, .centre = true, .inlineCodes = true});
  } else {
    terminal.PrintAt(CentringPad(20 + doorTitle.size()) + title,
                     {.fg = kYellow, .newLine = true, .inlineCodes = true});
  }
  terminal.NewLines(1);
  if (terminal.ansiDetected) {
    terminal.PrintAt(reload, {.fg = kLightCyan, .centre = true, .inlineCodes = true});
  } else {
    terminal.PrintAt(CentringPad(18 + bbs.size() + 9) + reload,
                     {.fg = kLightCyan, .inlineCodes = true});
  }
  terminal.PrintAt(" ", {.fg = kWhite, .newLine = true});
}

}  // namespace

void Door::LeaveDoor(Goodbye goodbye) {
  // From here on a dropped carrier changes nothing: the drop file is written once, by this call.
  terminal.port.DisarmCarrierLoss();
  terminal.port.SetSendDeadline(machine.MonotonicMicros() + kGoodbyeLimitMicros);

  if (TailSelectsLocal(commandTail)) {
    terminal.ConsoleWrite("\r\nReturning you to DOS\r\n");
  } else {
    if (goodbye == Goodbye::kShow) GoodbyeLines(terminal, ctx.bbsName, identity.title);
    terminal.PutFlags(ctx);
    WriteDropFile();
    // The goodbye is seen: the line lets it all out, and it stays a moment before the BBS takes
    // the caller back, unless the caller has gone (or was the sysop at the console).
    if (goodbye == Goodbye::kShow && lineSetup.opened && !terminal.isLocal &&
        terminal.port.Drain() && !HangupSignalled()) {
      machine.RenderLocalScreen(terminal.screen);
      machine.Sleep(kGoodbyeHoldMicros, terminal.port.line());
    }
  }

  if (lineSetup.opened) {
    terminal.port.Close();
    lineSetup.opened = false;
  }
}

void Door::ExitDoor(Goodbye goodbye) {
  LeaveDoor(goodbye);
  throw ProcessEnd{0};
}
