// The caller line on a serial device (the COM port the BBS names). The line is raw with
// RTS/CTS and XON/XOFF handshaking, the carrier is the modem's DCD, and nothing the door does
// while it holds the port drops DTR (HUPCL is off), so the idle port reset never hangs up the
// caller. Destroying the line puts the BBS's own settings back and closes the device.
#pragma once

#include <memory>
#include <string>

#include "serial/caller_line.h"

// The device of a COM port: the environment variable KELVAR_COM<n> when set, else /dev/ttyS<n-1>.
std::string SerialDevicePathFor(int comPort);

// nullptr when the device cannot be opened.
std::unique_ptr<CallerLine> OpenSerialDeviceLine(const std::string& path);

// Sets the speed of a serial device line (the BBS's speed stays when this is never called).
// False when the line is not a serial device or the speed is not one the device knows.
bool SetSerialDeviceSpeed(CallerLine& line, long speed);
