#include <cstring>
#include <exception>
#include <new>
#include <string_view>

#include "core/error_text.h"
#include "core/process_end.h"
#include "door/door.h"
#include "os/error_log.h"

namespace {

constexpr uint8_t kBannerAttr = 207;  // blinking bright white on red
constexpr int64_t kBannerPauseMicros = 2'000'000;
// Any other exception: "Illegal Function Call", the table's word for an operation that could
// not be carried out as asked.
constexpr ErrorNumber kUnforeseenFailure = kIllegalFunctionCall;

void PutLocalText(TextScreen& screen, std::string_view text) {
  for (char c : text) screen.PutChar(static_cast<uint8_t>(c));
}

// The banner goes to the local screen only; the caller is told nothing. Under it the sysop sees
// what the failed operation was doing and on which file.
void ShowBanner(Door& door, const std::string& text) {
  TextScreen& screen = door.terminal.screen;
  screen.SetColor(15, 0);
  door.ErrorNotice("");
  screen.SetColor(28, 0);
  PutLocalText(screen, text);
  screen.SetColor(15, 0);
  PutLocalText(screen, "  Aborting.......");
  screen.NewLine();
  if (!door.errorTrap.detail.empty()) {
    screen.MoveCursor(22, 1);
    screen.SetColor(7, 0);
    PutLocalText(screen, door.errorTrap.detail.substr(0, TextScreen::kCols - 1));
    screen.SetColor(15, 0);
  }
}

// Why the line could not be appended, "" once it is in the log. The door ends all the same; only
// the report to the sysop says that the log has no line.
std::string AppendToLog(Door& door, const std::string& line) {
  if (door.writesNothing) return "";  // a set-up check leaves TESSEL.ERR alone too
  return TryAppendToErrorLog(door.files, line);
}

}  // namespace

void Door::ErrorNotice(std::string_view text) {
  machine.LocalBeep();
  terminal.screen.ClearTextArea();
  terminal.BigText("ERROR!", "#", 8, 20, kBannerAttr);
  terminal.screen.MoveCursor(20, 20);
  PutLocalText(terminal.screen, text);
}

void Door::ErrorTrap(int errorNumber, LocationLabel label) {
  std::string text = ErrorText(errorNumber);
  terminal.ShowSent();
  terminal.localDisplay = true;
  terminal.port.DisarmCarrierLoss();
  ShowBanner(*this, text);
  machine.RenderLocalScreen(terminal.screen);
  machine.Sleep(kBannerPauseMicros, terminal.port.line());
  std::string logProblem =
      AppendToLog(*this, ErrorLogLine(errorNumber, label.number, machine.Now()));
  // Sent once the log is written, so that it can say whether the log has its line.
  ReportToSysop(FatalErrorReport(errorNumber, label, logProblem));
  errorTrap.detail.clear();
  errorTrap.advice.clear();
  terminal.port.Close();
  throw ProcessEnd{kFatalExitCode};
}

int Door::RunGuarded(const std::function<void()>& body) {
  int number = 0;
  try {
    body();
    return 0;
  } catch (const ProcessEnd& end) {
    return end.exitCode;
  } catch (const DosError& error) {
    number = error.number;
    errorTrap.detail = error.detail;
    // A system call that failed also says why, in the system's words.
    if (error.systemError != 0)
      errorTrap.detail += std::string(": ") + std::strerror(error.systemError);
  } catch (const std::bad_alloc&) {
    number = kOutOfMemory;
  } catch (const std::exception& error) {
    // A failure the door did not foresee is fatal like any other: the sysop sees what it said.
    number = kUnforeseenFailure;
    errorTrap.detail = error.what();
  } catch (...) {
    number = kUnforeseenFailure;
  }
  try {
    ErrorTrap(number, errorTrap.label);
  } catch (const ProcessEnd& end) {
    return end.exitCode;
  }
}
