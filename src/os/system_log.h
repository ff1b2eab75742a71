// The system log, reached the way syslog(3) reaches it: one record on the log socket (/dev/log
// unless told otherwise), "<PRIORITY>Mmm dd hh:mm:ss IDENT[PID]: MESSAGE". A door with no local
// console reports its failures there, where a sysop of a headless BBS looks.
#pragma once

#include <string>
#include <string_view>

// Where the system log listens.
constexpr char kSystemLogSocket[] = "/dev/log";

// Sends one error message (facility user, severity error) to the log socket at socketPath, a
// datagram socket or, failing that, a stream socket, only when the log takes it at once. False
// when no log took it; the caller carries on all the same.
bool SendToSystemLog(const std::string& socketPath, std::string_view ident,
                     std::string_view message);
