// Which caller line the BBS handed over. "/FD" is standard I/O; "--connect PORT" a connection to
// the BBS on the loopback; a DOOR32.SYS names a handle: an open socket is the line whatever the
// comm type says (WWIV writes 0 for its real socket), an open terminal is standard I/O on it, a
// listening socket is refused, and without a usable handle the comm type decides. Anything else is
// the serial device of the COM port. Telnet runs on an inherited socket unless the BBS relays the
// caller itself; "/TELNET" and "/RAW" decide instead when given.
#include <string>

#include "core/text_helpers.h"
#include "door/door.h"
#include "dropfile/door32_sys.h"
#include "line/charset_filter.h"

namespace {

bool Forced(TelnetChoice choice, bool byLine) {
  if (choice == TelnetChoice::kOn) return true;
  if (choice == TelnetChoice::kOff) return false;
  return byLine;
}

}  // namespace

Door::CallerLineChoice Door::ChooseCallerLine() {
  CallerLineChoice choice;
  TelnetChoice telnet = options.telnet;
  if (lineSetup.useFossil) {
    choice.request = {.standardIo = true, .comPort = ctx.comPort, .keepConsole = options.console};
    choice.telnet = Forced(telnet, false);
    choice.describe = "opening standard input and output as the caller line";
    return choice;
  }
  if (options.connectPort) {
    // The BBS listening there does telnet with the caller itself.
    choice.request = {.connectPort = *options.connectPort, .keepConsole = options.console};
    choice.telnet = Forced(telnet, false);
    choice.describe = "connecting to 127.0.0.1 port " + Decimal(*options.connectPort);
    return choice;
  }
  if (ctx.dropFileKind != DropFileKind::Door32Sys) {
    choice.request = {.standardIo = false, .comPort = ctx.comPort};
    choice.describe = "opening the serial line of COM" + Decimal(ctx.comPort);
    return choice;
  }
  int handle = ctx.lineHandle;
  std::string handleText = dropFileNamed.asWritten + " names handle " + Decimal(handle);
  switch (handle >= 0 ? machine.InspectHandle(handle) : HandleKind::kClosed) {
    case HandleKind::kSocket:
      choice.request = {.socketHandle = handle, .keepConsole = options.console};
      choice.telnet = Forced(telnet, !BbsDoesTelnet(ctx.bbsSoftware));
      choice.describe = "taking the socket of handle " + Decimal(handle) + " as the caller line";
      return choice;
    case HandleKind::kTerminal:
      choice.request = {
          .standardIo = true, .terminalHandle = handle, .keepConsole = options.console};
      choice.telnet = Forced(telnet, false);
      choice.describe = "taking the terminal of handle " + Decimal(handle) + " as the caller line";
      return choice;
    case HandleKind::kListeningSocket:
      choice.problem = handleText +
                       ", a listening socket: the BBS's own, where callers arrive, not the "
                       "caller's connection";
      return choice;
    case HandleKind::kClosed:
    case HandleKind::kOther:
      break;
  }
  HandleKind standardInput = machine.InspectHandle(0);
  if (ctx.commType == 0) {
    choice.local = true;
    // Synchronet's intercepted I/O looks the same, with the caller on standard I/O.
    if (standardInput == HandleKind::kTerminal)
      choice.notice = "reading the drop file " + ctx.dropFilePath +
                      ": comm type 0 and no open handle, with a terminal on standard input: "
                      "taken as a local call; add /FD when the BBS puts the caller on standard "
                      "I/O";
    return choice;
  }
  if (standardInput == HandleKind::kTerminal || standardInput == HandleKind::kSocket) {
    choice.request = {.standardIo = true, .keepConsole = options.console};
    choice.telnet = Forced(telnet, false);
    choice.describe = "opening standard input and output as the caller line";
    return choice;
  }
  choice.problem = handleText + " (comm type " + Decimal(ctx.commType) +
                   "), which is no open socket or terminal, and standard input is neither";
  return choice;
}

void Door::ConvertForUtf8Caller() {
  if (terminal.showsUtf8) return;
  terminal.showsUtf8 = true;
  terminal.port.Wrap(
      [](std::unique_ptr<Line> line) { return std::make_unique<CharsetFilter>(std::move(line)); });
}
