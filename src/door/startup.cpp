#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/process_end.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "door/drop_files.h"
#include "dropfile/command_line.h"
#include "dropfile/configuration.h"
#include "dropfile/drop_file.h"
#include "line/telnet_filter.h"

namespace {

constexpr std::string_view kNodeToken = "%NODE%";

// The notices of start-up go to the local screen only: no caller is connected yet.
[[noreturn]] void NoConfigurationNotice(Door& door) {
  door.ErrorNotice("No Configuration file has been specified!");
  door.ReportToSysop("starting the door in " + door.files.DoorDirectory() +
                     ": no configuration file is named on the command line — have the BBS start "
                     "kelvar CONFIGFILE [/FD] there (kelvar --help shows every form)");
  door.terminal.Delay(3);
  EndStartup();
}

// Every kind's name: "A, B or C".
std::string DropFileKindList() {
  std::span<const DropFileKindRow> kinds = DropFileKinds();
  std::string list;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) list += i + 1 == kinds.size() ? " or " : ", ";
    list += kinds[i].name;
  }
  return list;
}

[[noreturn]] void UnknownDropFileNotice(Door& door) {
  door.machine.LocalBeep();
  const std::string kinds = DropFileKindList();
  const std::string named =
      door.dropFileNamed.asWritten + ", which is no drop file the door reads — ";
  if (door.options.dropFile)
    door.ReportToSysop("reading the command line: --dropfile names " + named +
                       "give it the path of the BBS's " + kinds);
  else
    door.ReportToSysop("reading the configuration file " + door.ConfigFileNamed() +
                       ": line 1 names " + named + "name the BBS's " + kinds + " there");
  door.terminal.ConsoleWrite(
      "\r\nConfiguration error!  You must specify the path to one of the following:\r\n"
      "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
      "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS\r\n");
  door.terminal.Delay(3);
  EndStartup();
}

// No caller line opened: the device tried and the system's reason go with the line's description,
// and a device the door's user may not open is a matter of its group.
[[noreturn]] void NoCallerLine(Door& door, const std::string& describe) {
  const LineOpenFailure& failure = door.terminal.port.OpenFailure();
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
    door.errorTrap.advice = "add the door's user to the group that owns the device";
  throw DosError{kDeviceUnavailable, detail, systemError};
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

// Reads the configuration file and the drop file of the kind its drop-file path names.
void ReadConfigurationAndDropFile(Door& door, const std::string& configName) {
  door.errorTrap.label = DoorLabel::kConfiguration;
  std::string configPath = door.files.Path(configName);
  std::optional<std::string> bytes = ReadFileBytesUpTo(configPath, kLargestDropFile);
  if (!bytes)
    ThrowDosError(kFileNotFound, configPath + " is larger than " +
                                     std::string(kLargestDropFileText) +
                                     ", more than any configuration file holds, so it is none");
  ConfigurationRead read = ParseConfiguration(
      *bytes, [&door](const std::string& name) { return door.machine.GetEnv(name); });
  if (read.problem) ThrowDosError(read.problem->errorNumber, read.problem->detail);
  const Configuration& config = read.config;
  DoorContext& ctx = door.ctx;
  // "--dropfile" takes the place of line 1 with the path as given; "--node" fills "%NODE%".
  if (door.options.dropFile) {
    ctx.dropFilePath = *door.options.dropFile;
    door.dropFileNamed.where = "--dropfile";
    door.dropFileNamed.asWritten = *door.options.dropFile;
  } else {
    ctx.dropFilePath = config.dropFilePath;
    door.dropFileNamed.where = door.ConfigFileNamed() + " line 1";
    door.dropFileNamed.asWritten = config.dropFileLine;
    size_t token = ctx.dropFilePath.find(kNodeToken);
    if (door.options.node && token != std::string::npos)
      ctx.dropFilePath.replace(token, kNodeToken.size(), Decimal(*door.options.node));
  }
  ctx.bbsName = config.bbsName;
  ctx.sysopFirstName = config.sysopFirstName;
  ctx.sysopLastName = config.sysopLastName;
  ctx.sysopName = config.sysopFirstName + " " + config.sysopLastName;

  const DropFileKindRow* kind = FindDropFileKind(DropFileKindFor(Upper(ctx.dropFilePath)));
  if (kind == nullptr) UnknownDropFileNotice(door);
  if (kind->fromConfiguration != nullptr) kind->fromConfiguration(config, ctx);
  door.ReadDropFile(kind->kind);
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
  timeAccount.doorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  input.lastKeyTime = ClockSeconds();
  terminal.cursorRow = 1;
  terminal.cursorCol = 1;

  lineSetup.irq = TailIrq(commandTail, machine.GetEnv("IRQ"));
  lineSetup.useFossil = TailSelectsFossil(commandTail);
  std::string configName = TailConfigFile(commandTail);
  if (!options.problem.empty()) {
    errorTrap.label = DoorLabel::kConfiguration;
    ThrowDosError(kIllegalFunctionCall, options.problem);
  }

  if (TailSelectsLocal(commandTail)) {
    FillLocalDefaults(ctx, now);
    terminal.TakeFlags(ctx);
  } else {
    if (configName.empty()) NoConfigurationNotice(*this);
    ReadCallerRecord();
  }

  if (ctx.firstName.empty()) {
    size_t blank = ctx.fullName.find(' ');
    if (blank != std::string::npos) ctx.firstName = ctx.fullName.substr(0, blank);
  }
  // A DOOR32.SYS local call hands over no line at all.
  if (ctx.dropFileKind == DropFileKind::Door32Sys && !lineSetup.useFossil && !options.connectPort) {
    CallerLineChoice local = ChooseCallerLine();
    if (local.local) ctx.connectSpeed = "LOCAL";
    if (!local.notice.empty()) ReportToSysop(local.notice);
  }
  terminal.isLocal = ctx.connectSpeed == "LOCAL";

  RefreshStatus();
  terminal.cursorRow = static_cast<int16_t>(terminal.screen.cursorRow);
  terminal.cursorCol = static_cast<int16_t>(terminal.screen.cursorCol);

  if (terminal.isLocal) return;
  // A serial device that cannot be opened leaves no caller to serve: the error log says so. A
  // drop file that names no COM port gives no device to try; with "/FD" the caller is on standard
  // I/O and the port does not matter.
  errorTrap.label = DoorLabel::kCallerLine;
  CallerLineChoice choice = ChooseCallerLine();
  if (!choice.problem.empty()) ThrowDosError(kDeviceUnavailable, choice.problem);
  bool serial = !choice.request.standardIo && choice.request.socketHandle < 0 &&
                choice.request.connectPort == 0;
  if (serial && ctx.comPort < 1) {
    std::string portText = ctx.comPortName.empty() ? Decimal(ctx.comPort) : ctx.comPortName;
    ThrowDosError(kDeviceUnavailable,
                  "no COM port to open: the drop file's port is \"" + portText + "\"");
  }
  if (!OpenCallerLine()) NoCallerLine(*this, choice.describe);
  terminal.port.SetCarrierLossHandler([this] { CarrierLost(); });
  terminal.port.ArmCarrierLoss();
  ReportSharedNode(*this);
}

void Door::ReadCallerRecord() {
  ReadConfigurationAndDropFile(*this, TailConfigFile(commandTail));
  terminal.TakeFlags(ctx);
}

bool Door::OpenCallerLine() {
  CallerLineChoice choice = ChooseCallerLine();
  lineSetup.opened = !choice.local && choice.problem.empty() && terminal.port.Open(choice.request);
  if (lineSetup.opened && choice.telnet)
    terminal.port.Wrap(
        [](std::unique_ptr<Line> line) { return std::make_unique<TelnetFilter>(std::move(line)); });
  if (lineSetup.opened && options.charset == CharsetChoice::kUtf8) ConvertForUtf8Caller();
  if (lineSetup.useFossil) {
    // Standard I/O plays the FOSSIL driver's part: it answers with the driver's signature.
    lineSetup.fossilStatus = lineSetup.opened ? CallerPort::kFossilSignature : 0;
    CheckFossilStatus();
  }
  return lineSetup.opened;
}

void Door::CheckFossilStatus() {
  if (lineSetup.fossilStatus == CallerPort::kFossilSignature) return;
  ReportToSysop(
      "opening the caller line on standard input and output (/FD): they are no terminal, socket "
      "or pipe, so no caller is there — /FD is for a BBS that connects the caller to the door's "
      "standard input and output; leave it out for a serial line");
  ClearScreen(0);
  terminal.PrintAt("Fossil driver not initialized!",
                   {.fg = kLightRed, .blink = true, .row = 10, .newLine = true, .centre = true});
  terminal.Delay(5);
  ExitDoor(Goodbye::kShow);
}
