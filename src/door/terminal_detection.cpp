#include "door/door.h"

namespace {

constexpr int kAttempts = 2;
constexpr char kStatusRequest[] = "\x1b[6n";

}  // namespace

void Door::DetectAnsi() {
  // The local console renders ANSI itself.
  if (terminal.isLocal) {
    terminal.ansiDetected = true;
    return;
  }
  // A cursor position report begins ESC "["; the "[" is enough. A silent terminal keeps the
  // drop file's verdict. The pause ends as soon as a whole report is in. Only what came in by
  // the end of the pause is looked at, so a caller who floods the line does not hold the probe.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    terminal.port.PurgeInput();
    terminal.port.SendString(kStatusRequest);
    terminal.DelayForCursorReport(2);
    terminal.port.CursorReportReceived();
    for (int byte = terminal.port.TakeBuffered(); byte >= 0; byte = terminal.port.TakeBuffered()) {
      if (byte == '[') {
        terminal.ansiDetected = true;
        terminal.port.PurgeInput();
        ProbeCharset();
        return;
      }
    }
  }
}
