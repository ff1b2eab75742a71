#include "bbs/door_startup.h"

#include <string>

#include "bbs/command_line.h"
#include "bbs/configuration.h"
#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "door/exit_door.h"
#include "door/input_engine.h"
#include "door/watchdogs.h"
#include "platform/ansi_console.h"
#include "platform/dos_environment.h"
#include "platform/machine.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "screen/error_trap.h"
#include "screen/machine_services.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "serial/serial_port.h"

namespace {

// Location labels of the error report.
constexpr int16_t kConfigurationLabel = 10;
constexpr int16_t kPortLabel = 90;

// A start-up that cannot serve the caller ends the process with the exit code of a fatal end,
// so that the BBS can tell it from a visit that ended normally.
[[noreturn]] void EndStartup() {
  throw ProcessEnd{kFatalExitCode};
}

// The notices of start-up go to the local screen only: no caller is connected yet.
[[noreturn]] void OldDosNotice() {
  TheMachine().LocalBeep();
  ScreenClearTextArea();
  ConsoleWrite("\r\nThis program requires the use of DOS 3.x and above!!\r\n");
  TheMachine().LocalBeep();
  Delay(3);
  ExitDoor("N");
}

[[noreturn]] void NoConfigurationNotice() {
  ErrorNotice("No Configuration file has been specified!");
  Delay(3);
  EndStartup();
}

[[noreturn]] void UnknownDropFileNotice() {
  TheMachine().LocalBeep();
  ConsoleWrite(
      "\r\nConfiguration error!  You must specify the path to one of the following:\r\n"
      "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
      "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS\r\n");
  Delay(3);
  EndStartup();
}

void FillLocalDefaults() {
  LocalDateTime now = TheMachine().Now();
  door.fullName = "SysOp";
  door.firstName = "SysOp";
  door.bbsName = "Local";
  door.minutesLeftAtEntry = 999;
  door.timesOn = 1;
  door.comPort = 1;
  door.nodeNumber = 1;
  door.isLocal = 1;
  door.localDisplay = kTrue;
  door.ansiDetected = kTrue;
  door.useColor = kTrue;
  door.connectSpeed = "LOCAL";
  door.portSpeed = "LOCAL";
  door.logonTime = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  door.logonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  door.lastCallDate = TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year % 100);
}

// Reads the configuration file and runs the one reader its drop-file path names.
void ReadConfigurationAndDropFile(const std::string& configName) {
  errorLabel = kConfigurationLabel;
  ConfigurationExtras extras = ReadConfigurationFile(configName);
  switch (DropFileKindFor(door.dropFilePath)) {
    case DropFileKind::PcboardSys:
      ReadPcboardSys();
      break;
    case DropFileKind::UsersSys:
      ReadUsersSys();
      break;
    case DropFileKind::DoorSys:
      ReadDoorSys();
      break;
    case DropFileKind::CallinfoBbs:
      ReadCallinfoBbs();
      break;
    case DropFileKind::DorinfoDef:
      ReadDorinfoDef();
      break;
    case DropFileKind::SfdoorsDat:
      ReadSfdoorsDat();
      break;
    case DropFileKind::UserinfoDat:
      ReadUserinfoDat();
      break;
    case DropFileKind::GtuserBbs:
      ApplyGtuserPortAndNode(extras);
      ReadGtuserBbs();
      break;
    case DropFileKind::TribbsSys:
      ReadTribbsSys();
      break;
    case DropFileKind::None:
      UnknownDropFileNotice();
  }
}

}  // namespace

void DoorStartup() {
  int16_t major = 0;
  int16_t minor = 0;
  DosVersion(major, minor);
  if (major < 3) OldDosNotice();

  door.timeAdjust = 0;
  door.crlf = "\r\n";
  door.escape = "\x1b";
  door.space = " ";
  door.backspace = "\b";

  LocalDateTime now = TheMachine().Now();
  door.doorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  door.lastKeyTime = ClockSeconds();
  door.cursorRow = 1;
  door.cursorCol = 1;

  const std::string& tail = CommandTail();
  door.irq = TailIrq(tail);
  door.useFossil = TailSelectsFossil(tail) ? 1 : 0;
  std::string configName = TailConfigFile(tail);

  if (TailSelectsLocal(tail)) {
    FillLocalDefaults();
  } else {
    if (configName.empty()) NoConfigurationNotice();
    ReadConfigurationAndDropFile(configName);
  }

  if (door.firstName.empty()) {
    size_t blank = door.fullName.find(' ');
    if (blank != std::string::npos) door.firstName = door.fullName.substr(0, blank);
  }
  door.isLocal = door.connectSpeed == "LOCAL" ? 1 : 0;

  RefreshStatus();
  door.cursorRow = static_cast<int16_t>(localScreen.cursorRow);
  door.cursorCol = static_cast<int16_t>(localScreen.cursorCol);

  if (door.isLocal == 1) return;
  // A serial device that cannot be opened leaves no caller to serve: the error log says so. A
  // drop file that names no COM port gives no device to try; with "/FD" the caller is on standard
  // I/O and the port does not matter.
  errorLabel = kPortLabel;
  if (door.useFossil != 1 && door.comPort < 1) {
    std::string port = door.comPortName.empty() ? Decimal(door.comPort) : door.comPortName;
    ThrowDosError(68, "no COM port to open: the drop file's port is \"" + port + "\"");
  }
  if (!OpenCallerLine())
    ThrowDosError(68, "opening the serial line of COM" + Decimal(door.comPort));
  SerialPort::SetCarrierLossHandler(CarrierLost);
  SerialPort::ArmCarrierLoss();
}

bool OpenCallerLine() {
  if (door.useFossil == 1) {
    door.portOpened = SerialPort::Open(door.comPort, door.fossilStatus, 0, 0, 0, 3, 1) == 1;
    if (door.fossilStatus != SerialPort::kFossilSignature) {
      ClearScreen(0);
      PrintAt("Fossil driver not initialized!", 12, 0, 1, 0, 10, 0, 1, 1, 0, 0);
      Delay(5);
      ExitDoor("Y");
    }
  } else {
    door.portOpened = SerialPort::Open(door.comPort, door.irq, 0, 0, 0, 3, 0) == 1;
  }
  return door.portOpened;
}
