#include "serial/serial_port.h"

#include "platform/machine.h"
#include "serial/caller_line.h"
#include "serial/serial_device_line.h"

namespace SerialPort {

namespace {

// The machine owns the line. The component only uses it between an Open that succeeded and the
// next Close: every Open asks the machine again, which puts the line it holds back in force when
// the same port is opened again (the idle port reset) and lets go of it for another.
CallerLine* line = nullptr;

CarrierLossHandler carrierLossHandler = nullptr;
bool carrierLossArmed = false;
bool handlerRunning = false;

void RaiseCarrierLoss() {
  if (!carrierLossArmed || carrierLossHandler == nullptr || handlerRunning) return;
  // The handler never returns (it ends the process), so the guard stays set until ResetState.
  handlerRunning = true;
  carrierLossHandler();
}

}  // namespace

int Open(int port, int16_t& status, int /*dataBits*/, int /*parity*/, int32_t speed,
         int /*handshake*/, int fossil) {
  if (line != nullptr) Close();
  bool standardIo = fossil == 1;
  line = TheMachine().OpenCallerLine(port, standardIo);
  bool lineOpen = line != nullptr;
  if (lineOpen && speed != 0) SetSerialDeviceSpeed(*line, speed);
  // Without the FOSSIL role the status word names the interrupt line, which Linux does not need.
  if (standardIo) status = lineOpen ? kFossilSignature : 0;
  return lineOpen ? 1 : 0;
}

void Close() {
  if (line == nullptr) return;
  line->Close();
  line = nullptr;
}

bool IsOpen() {
  return line != nullptr;
}

void SendString(std::string_view bytes) {
  if (line == nullptr || bytes.empty()) return;
  if (!line->Write(bytes)) RaiseCarrierLoss();
}

int ReadByte() {
  if (line == nullptr) return 0;
  int byte = line->ReadByte();
  return byte < 0 ? 0 : byte;
}

int DataAvailable() {
  if (line == nullptr) return 0;
  if (!line->CarrierPresent()) {
    RaiseCarrierLoss();
    return 0;
  }
  return line->HasData() ? 1 : 0;
}

int NoCarrier() {
  return line != nullptr && !line->CarrierPresent() ? 1 : 0;
}

void PurgeInput() {
  if (line != nullptr) line->Purge();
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
  if (carrierLossArmed && line != nullptr && !line->CarrierPresent()) RaiseCarrierLoss();
}

void ResetState() {
  line = nullptr;
  carrierLossHandler = nullptr;
  carrierLossArmed = false;
  handlerRunning = false;
}

}  // namespace SerialPort
