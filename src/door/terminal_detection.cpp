#include "door/terminal_detection.h"

#include "bbs/door_context.h"
#include "screen/machine_services.h"
#include "serial/serial_port.h"

namespace {

constexpr int kAttempts = 2;
constexpr char kStatusRequest[] = "\x1b[6n";

}  // namespace

void DetectAnsi() {
  // The local console renders ANSI itself.
  if (door.isLocal == 1) {
    door.ansiDetected = kTrue;
    return;
  }
  // A cursor position report begins ESC "["; the "[" is enough. A silent terminal keeps the
  // drop file's verdict.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    SerialPort::PurgeInput();
    SerialPort::SendString(kStatusRequest);
    Delay(2);
    while (SerialPort::DataAvailable() != 0) {
      if (SerialPort::ReadByte() == '[') {
        door.ansiDetected = kTrue;
        SerialPort::PurgeInput();
        return;
      }
    }
  }
}
