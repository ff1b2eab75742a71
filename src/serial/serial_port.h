// The serial port component: every byte between the door and the remote caller. On Linux the
// FOSSIL role ("/FD") is the standard input/output the BBS hands over, and the direct-UART role
// is the serial device of the COM port. A dropped carrier met while sending or checking for input
// raises the carrier-loss notification.
#pragma once

#include <cstdint>
#include <string_view>

namespace SerialPort {

constexpr int16_t kFossilSignature = 0x1954;

// Opens the line. With fossil 1 the status word receives 1954h when standard I/O is a usable
// terminal, socket or pipe; otherwise the status word is the interrupt line, which has no meaning
// on Linux. Zero data bits, parity and speed keep the line's settings; handshake 3 turns on
// RTS/CTS and XON/XOFF on a serial device. Returns 1 when a line is open.
int Open(int port, int16_t& status, int dataBits, int parity, int32_t speed, int handshake,
         int fossil);
// Releases the line, restoring its settings; the caller is never hung up.
void Close();
bool IsOpen();
// Sends every byte in order; stops early when the carrier drops, after raising the notification.
void SendString(std::string_view bytes);
// The next received byte, or 0 at once when none waits.
int ReadByte();
// 1 when a received byte waits, else 0; on carrier loss raises the notification and returns 0.
int DataAvailable();
// 1 when the carrier is gone, else 0; 0 when no port is open.
int NoCarrier();
void PurgeInput();

// The carrier-loss notification: a handler that never returns.
using CarrierLossHandler = void (*)();
void SetCarrierLossHandler(CarrierLossHandler handler);
void ArmCarrierLoss();
void DisarmCarrierLoss();
// Raises the notification when it is armed and the line has hung up (used after waits).
void CheckCarrierNotice();

// Forgets the open line and the notification (fresh program state).
void ResetState();

}  // namespace SerialPort
