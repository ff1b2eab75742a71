// The caller line on a stream socket: the caller's own connection inherited from the BBS, or a
// loopback connection to the BBS that relays the caller. A closed connection (EOF), a reset
// (ECONNRESET), a broken pipe (EPIPE) and POLLHUP all read as a lost carrier.
#pragma once

#include <memory>

#include "line/line.h"

// True when fd is an open stream socket.
bool IsStreamSocket(int fd);

// The line on an inherited socket, which stays open and owned by the BBS: its file status flags
// are given back when the line is destroyed. nullptr when fd is not an open stream socket.
std::unique_ptr<Line> OpenInheritedSocketLine(int fd);

// How long a connection to the BBS may take: a BBS whose queue of waiting connections is full
// never answers, and the door gives up.
constexpr int kConnectTimeoutMs = 5000;

// Connects to 127.0.0.1:port and makes that connection the line, closed when the line is
// destroyed. nullptr when nothing answers there within timeoutMs, or a hang-up signal comes
// first.
std::unique_ptr<Line> ConnectLoopbackLine(int port, int timeoutMs = kConnectTimeoutMs);
