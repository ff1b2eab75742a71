#include "serial/serial_port.h"

#include "platform/machine.h"
#include "serial/caller_line.h"
#include "serial/serial_device_line.h"

namespace SerialPort {

namespace {

// The machine owns the line; the component only remembers it, so that a port reset (Close, then
// Open again on the same port) puts the same line back in force instead of opening another.
CallerLine* line = nullptr;
int linePort = 0;
bool lineIsStandardIo = false;
bool lineOpen = false;

CarrierLossHandler carrierLossHandler = nullptr;
bool carrierLossArmed = false;
bool handlerRunning = false;

void RaiseCarrierLoss() {
  if (!carrierLossArmed || carrierLossHandler == nullptr || handlerRunning) return;
  // The handler never returns (it ends the process), so the guard stays set until ResetState.
  handlerRunning = true;
  carrierLossHandler();
}

CallerLine* AcquireLine(int port, bool standardIo) {
  if (line != nullptr && linePort == port && lineIsStandardIo == standardIo)
    return line->Reopen() ? line : nullptr;
  CallerLine* opened = TheMachine().OpenCallerLine(port, standardIo);
  if (opened != nullptr) {
    line = opened;
    linePort = port;
    lineIsStandardIo = standardIo;
  }
  return opened;
}

}  // namespace

int Open(int port, int16_t& status, int /*dataBits*/, int /*parity*/, int32_t speed,
         int /*handshake*/, int fossil) {
  if (lineOpen) Close();
  bool standardIo = fossil == 1;
  CallerLine* opened = AcquireLine(port, standardIo);
  lineOpen = opened != nullptr;
  if (lineOpen && speed != 0) SetSerialDeviceSpeed(*opened, speed);
  // Without the FOSSIL role the status word names the interrupt line, which Linux does not need.
  if (standardIo) status = lineOpen ? kFossilSignature : 0;
  return lineOpen ? 1 : 0;
}

void Close() {
  if (!lineOpen) return;
  line->Close();
  lineOpen = false;
}

bool IsOpen() {
  return lineOpen;
}

void SendString(std::string_view bytes) {
  if (!lineOpen || bytes.empty()) return;
  if (!line->Write(bytes)) RaiseCarrierLoss();
}

int ReadByte() {
  if (!lineOpen) return 0;
  int byte = line->ReadByte();
  return byte < 0 ? 0 : byte;
}

int DataAvailable() {
  if (!lineOpen) return 0;
  if (!line->CarrierPresent()) {
    RaiseCarrierLoss();
    return 0;
  }
  return line->HasData() ? 1 : 0;
}

int NoCarrier() {
  return lineOpen && !line->CarrierPresent() ? 1 : 0;
}

void PurgeInput() {
  if (lineOpen) line->Purge();
}

void SetCarrierLossHandler(CarrierLossHandler handler) {
  carrierLossHandler = handler;
}
void ArmCarrierLoss() {
  carrierLossArmed = true;
}
void DisarmCarrierLoss() {
  carrierLossArmed = false;
}

void CheckCarrierNotice() {
  if (carrierLossArmed && lineOpen && !line->CarrierPresent()) RaiseCarrierLoss();
}

void ResetState() {
  line = nullptr;
  linePort = 0;
  lineIsStandardIo = false;
  lineOpen = false;
  carrierLossHandler = nullptr;
  carrierLossArmed = false;
  handlerRunning = false;
}

}  // namespace SerialPort
