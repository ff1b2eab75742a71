// The caller line on a serial device (the COM port the BBS names). The line is raw with RTS/CTS
// and XON/XOFF handshaking, the carrier is the modem's DCD, and nothing the door does while it
// holds the port drops DTR (HUPCL is off), so the idle port reset never hangs up the caller.
// Destroying the line puts the BBS's own settings back and closes the device.
#pragma once

#include <memory>
#include <string>

#include "line/line.h"

// The device of a COM port: the named device when one is given (the environment variable
// KELVAR_COM<n>), else /dev/ttyS<n-1>.
std::string SerialDevicePathFor(int comPort, const std::string& named);

// nullptr when the device cannot be opened or is not a terminal, with errno saying why (ENOTTY
// for a device that is no terminal).
std::unique_ptr<Line> OpenSerialDeviceLine(const std::string& path);
