#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process_end.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "dropfile/command_line.h"
#include "dropfile/configuration.h"
#include "dropfile/drop_file.h"
#include "line/telnet_filter.h"

namespace {

// Location labels of the error report.
constexpr int16_t kConfigurationLabel = 10;
constexpr int16_t kPortLabel = 90;
constexpr std::string_view kNodeToken = "%NODE%";

// The notices of start-up go to the local screen only: no caller is connected yet.
[[noreturn]] void NoConfigurationNotice(Door& door) {
  door.ErrorNotice("No Configuration file has been specified!");
  door.ReportToSysop("starting the door in " + door.files.DoorDirectory() +
                     ": no configuration file is named on the command line — have the BBS start "
                     "kelvar CONFIGFILE [/FD] there (kelvar --help shows every form)");
  door.Delay(3);
  EndStartup();
}

[[noreturn]] void UnknownDropFileNotice(Door& door) {
  door.machine.LocalBeep();
  const std::string kinds =
      "PCBOARD.SYS, USERS.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, "
      "GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS";
  const std::string named = door.dropFileAsWritten + ", which is no drop file the door reads — ";
  if (door.options.dropFile)
    door.ReportToSysop("reading the command line: --dropfile names " + named +
                       "give it the path of the BBS's " + kinds);
  else
    door.ReportToSysop("reading the configuration file " + door.ConfigFileNamed() +
                       ": line 1 names " + named + "name the BBS's " + kinds + " there");
  door.ConsoleWrite(
      "\r\nConfiguration error!  You must specify the path to one of the following:\r\n"
      "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
      "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS\r\n");
  door.Delay(3);
  EndStartup();
}

// No caller line opened: the device tried and the system's reason go with the line's description,
// and a device the door's user may not open is a matter of its group.
[[noreturn]] void NoCallerLine(Door& door, const std::string& describe) {
  const LineOpenFailure& failure = door.port.OpenFailure();
  int systemError = failure.systemError;
  std::string detail = describe;
  if (!failure.device.empty()) {
    detail += " (" + failure.device;
    if (systemError == EACCES && !failure.group.empty()) detail += ", group " + failure.group;
    detail += ")";
  }
  if (systemError == ENOTTY) {
    detail += ", which is no terminal";
    systemError = 0;
  }
  if (systemError == EACCES)
    door.errorAdvice = "add the door's user to the group that owns the device";
  throw DosError{68, detail, systemError};
}

void FillLocalDefaults(DoorContext& ctx, const LocalDateTime& now) {
  ctx.fullName = "SysOp";
  ctx.firstName = "SysOp";
  ctx.bbsName = "Local";
  ctx.minutesLeftAtEntry = 999;
  ctx.timesOn = 1;
  ctx.comPort = 1;
  ctx.nodeNumber = 1;
  ctx.isLocal = true;
  ctx.localDisplay = true;
  ctx.ansiDetected = true;
  ctx.useColor = true;
  ctx.connectSpeed = "LOCAL";
  ctx.portSpeed = "LOCAL";
  ctx.logonTime = HhMm(now);
  ctx.logonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  ctx.lastCallDate = TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year % 100);
}

// Reads the configuration file and runs the one reader its drop-file path names.
void ReadConfigurationAndDropFile(Door& door, const std::string& configName) {
  door.errorLabel = kConfigurationLabel;
  std::string configPath = door.files.Path(configName);
  std::optional<std::string> bytes = ReadFileBytesUpTo(configPath, kLargestDropFile);
  if (!bytes)
    ThrowDosError(53, configPath + " is larger than " + std::string(kLargestDropFileText) +
                          ", more than any configuration file holds, so it is none");
  ConfigurationRead read = ParseConfiguration(
      *bytes, [&door](const std::string& name) { return door.machine.GetEnv(name); });
  if (read.problem) ThrowDosError(read.problem->errorNumber, read.problem->detail);
  const Configuration& config = read.config;
  DoorContext& ctx = door.ctx;
  // "--dropfile" takes the place of line 1 with the path as given; "--node" fills "%NODE%".
  if (door.options.dropFile) {
    ctx.dropFilePath = *door.options.dropFile;
    door.dropFileNamedIn = "--dropfile";
    door.dropFileAsWritten = *door.options.dropFile;
  } else {
    ctx.dropFilePath = config.dropFilePath;
    door.dropFileNamedIn = door.ConfigFileNamed() + " line 1";
    door.dropFileAsWritten = config.dropFileLine;
    size_t token = ctx.dropFilePath.find(kNodeToken);
    if (door.options.node && token != std::string::npos)
      ctx.dropFilePath.replace(token, kNodeToken.size(), Decimal(*door.options.node));
  }
  ctx.bbsName = config.bbsName;
  ctx.sysopFirstName = config.sysopFirstName;
  ctx.sysopLastName = config.sysopLastName;
  ctx.sysopName = config.sysopFirstName + " " + config.sysopLastName;

  switch (DropFileKindFor(Upper(ctx.dropFilePath))) {
    case DropFileKind::PcboardSys:
      door.ReadPcboardSys();
      break;
    case DropFileKind::UsersSys:
      door.ReadUsersSys();
      break;
    case DropFileKind::DoorSys:
      door.ReadDoorSys();
      break;
    case DropFileKind::CallinfoBbs:
      door.ReadCallinfoBbs();
      break;
    case DropFileKind::DorinfoDef:
      door.ReadDorinfoDef();
      break;
    case DropFileKind::SfdoorsDat:
      door.ReadSfdoorsDat();
      break;
    case DropFileKind::UserinfoDat:
      door.ReadUserinfoDat();
      break;
    case DropFileKind::GtuserBbs:
      ApplyGtuserPortAndNode(config, ctx);
      door.ReadGtuserBbs();
      break;
    case DropFileKind::TribbsSys:
      door.ReadTribbsSys();
      break;
    case DropFileKind::Door32Sys:
      door.ReadDoor32Sys();
      break;
    case DropFileKind::None:
      UnknownDropFileNotice(door);
  }
  if (door.options.node) ctx.nodeNumber = *door.options.node;
}

// Two doors on one node share the node's files and look alike to the monitor; the call goes on,
// and the sysop is told which process holds the node besides this one.
void ReportSharedNode(Door& door) {
  std::vector<int> others = door.machine.OtherDoorsOnNode(door.ctx.nodeNumber);
  if (others.empty()) return;
  std::string pids;
  for (int pid : others) pids += (pids.empty() ? "" : ", ") + Decimal(pid);
  door.ReportToSysop("another door (process " + pids + ") is already running on node " +
                     Decimal(door.ctx.nodeNumber) +
                     " — give each door its own node (the BBS's node number, or --node N); "
                     "kelvar monitor --pid PID attaches to one of them");
}

}  // namespace

void Door::DoorStartup() {
  ctx.timeAdjust = 0;

  LocalDateTime now = machine.Now();
  ctx.doorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  ctx.lastKeyTime = ClockSeconds();
  ctx.cursorRow = 1;
  ctx.cursorCol = 1;

  ctx.irq = TailIrq(commandTail, machine.GetEnv("IRQ"));
  ctx.useFossil = TailSelectsFossil(commandTail);
  std::string configName = TailConfigFile(commandTail);
  if (!options.problem.empty()) {
    errorLabel = kConfigurationLabel;
    ThrowDosError(5, options.problem);
  }

  if (TailSelectsLocal(commandTail)) {
    FillLocalDefaults(ctx, now);
  } else {
    if (configName.empty()) NoConfigurationNotice(*this);
    ReadCallerRecord();
  }

  if (ctx.firstName.empty()) {
    size_t blank = ctx.fullName.find(' ');
    if (blank != std::string::npos) ctx.firstName = ctx.fullName.substr(0, blank);
  }
  // A DOOR32.SYS local call hands over no line at all.
  if (ctx.dropFileKind == DropFileKind::Door32Sys && !ctx.useFossil && !options.connectPort) {
    CallerLineChoice local = ChooseCallerLine();
    if (local.local) ctx.connectSpeed = "LOCAL";
    if (!local.notice.empty()) ReportToSysop(local.notice);
  }
  ctx.isLocal = ctx.connectSpeed == "LOCAL";

  RefreshStatus();
  ctx.cursorRow = static_cast<int16_t>(screen.cursorRow);
  ctx.cursorCol = static_cast<int16_t>(screen.cursorCol);

  if (ctx.isLocal) return;
  // A serial device that cannot be opened leaves no caller to serve: the error log says so. A
  // drop file that names no COM port gives no device to try; with "/FD" the caller is on standard
  // I/O and the port does not matter.
  errorLabel = kPortLabel;
  CallerLineChoice choice = ChooseCallerLine();
  if (!choice.problem.empty()) ThrowDosError(68, choice.problem);
  bool serial = !choice.request.standardIo && choice.request.socketHandle < 0 &&
                choice.request.connectPort == 0;
  if (serial && ctx.comPort < 1) {
    std::string portText = ctx.comPortName.empty() ? Decimal(ctx.comPort) : ctx.comPortName;
    ThrowDosError(68, "no COM port to open: the drop file's port is \"" + portText + "\"");
  }
  if (!OpenCallerLine()) NoCallerLine(*this, choice.describe);
  port.SetCarrierLossHandler([this] { CarrierLost(); });
  port.ArmCarrierLoss();
  ReportSharedNode(*this);
}

void Door::ReadCallerRecord() {
  ReadConfigurationAndDropFile(*this, TailConfigFile(commandTail));
}

bool Door::OpenCallerLine() {
  CallerLineChoice choice = ChooseCallerLine();
  ctx.portOpened = !choice.local && choice.problem.empty() && port.Open(choice.request);
  if (ctx.portOpened && choice.telnet)
    port.Wrap(
        [](std::unique_ptr<Line> line) { return std::make_unique<TelnetFilter>(std::move(line)); });
  if (ctx.portOpened && options.charset == CharsetChoice::kUtf8) ConvertForUtf8Caller();
  if (ctx.useFossil) {
    // Standard I/O plays the FOSSIL driver's part: it answers with the driver's signature.
    ctx.fossilStatus = ctx.portOpened ? CallerPort::kFossilSignature : 0;
    CheckFossilStatus();
  }
  return ctx.portOpened;
}

void Door::CheckFossilStatus() {
  if (ctx.fossilStatus == CallerPort::kFossilSignature) return;
  ReportToSysop(
      "opening the caller line on standard input and output (/FD): they are no terminal, socket "
      "or pipe, so no caller is there — /FD is for a BBS that connects the caller to the door's "
      "standard input and output; leave it out for a serial line");
  ClearScreen(0);
  PrintAt("Fossil driver not initialized!",
          {.fg = kLightRed, .blink = true, .row = 10, .newLine = true, .centre = true});
  Delay(5);
  ExitDoor(Goodbye::kShow);
}
