// The report that tells a sysop why the door could not serve the caller. The banner and the
// error log's line are for a sysop at the local screen; a BBS that runs the door headless leaves
// nobody there, so the same failure also goes, in words, to the system log and standard error.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "core/error_text.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "door/drop_files.h"
#include "dropfile/command_line.h"

namespace {

constexpr size_t kLongestReport = 1500;

// What a sysop can do about an error, whatever the step.
std::string AdviceForError(int errorNumber) {
  switch (errorNumber) {
    case kFileNotFound:
      return "check that the file is there";
    case kDeviceIoError:
      return "check the disk and the device";
    case kDiskFull:
      return "free some space on that disk";
    case kInputPastEnd:
      return "the file is cut short: check what wrote it";
    case kBadRecordNumber:
      return "the record number is outside the file: check what wrote it";
    case kBadFileName:
    case kPathNotFound:
      return "check the name and that its folder exists";
    case kDeviceUnavailable:
      return "check that the device exists and that the door's user may open it";
    case kPermissionDenied:
    case kPathFileAccessError:
      return "let the door's user read and write it (a plain file in a folder it may write)";
    case kOutOfMemory:
      return "the machine ran out of memory; start the door again";
    default:
      return "the door did not foresee this; please report it with this line";
  }
}

// A label under which a drop file is read (also the DOOR.SYS beside USERINFO.DAT, under DOOR.SYS's
// own), or written back.
bool IsDropFileReadLabel(DoorLabel label) {
  std::span<const DropFileKindRow> kinds = DropFileKinds();
  return std::any_of(kinds.begin(), kinds.end(),
                     [label](const DropFileKindRow& kind) { return kind.readLabel == label; });
}

bool IsDropFileWriteLabel(DoorLabel label) {
  std::span<const DropFileKindRow> kinds = DropFileKinds();
  return std::any_of(kinds.begin(), kinds.end(), [label](const DropFileKindRow& kind) {
    return kind.write != nullptr && kind.writeLabel == label;
  });
}

// The framework's own steps: start-up, the screens and the drop file written back at the end.
StepAdvice FrameworkStep(const Door& door, int errorNumber, DoorLabel label) {
  const std::string configName = door.ConfigFileNamed();
  if (label == DoorLabel::kConfiguration) {
    StepAdvice step{"reading the configuration file " + configName, ""};
    if (errorNumber == kFileNotFound)
      step.advice = "name it on the door's command line as it is in the door directory " +
                    door.files.DoorDirectory() +
                    " (or give its full path), and have the BBS start the door there";
    if (errorNumber == kInputPastEnd)
      step.advice =
          "it needs four lines: the drop file's path, the BBS's name, the sysop's first and last "
          "name";
    if (errorNumber == kIllegalFunctionCall) step.advice = "see kelvar --help";
    return step;
  }
  if (IsDropFileReadLabel(label)) {
    StepAdvice step{"reading the drop file", ""};
    if (errorNumber == kFileNotFound) step.advice = "check the BBS's drop-file path";
    if (errorNumber == kInputPastEnd)
      step.advice = "check that the BBS writes this drop file whole, in the format its name says";
    if (errorNumber == kBadRecordNumber)
      step.advice = "check the users file that PCBOARD.DAT (or PCBDAT) names";
    return step;
  }
  if (label == DoorLabel::kCallerLine) {
    StepAdvice step{"opening the caller line", ""};
    if (errorNumber != kDeviceUnavailable) return step;
    if (door.options.connectPort)
      step.advice = "check that the BBS listens on the port --connect names while the door runs";
    else if (door.ctx.dropFileKind == DropFileKind::Door32Sys)
      step.advice =
          "have the BBS hand the caller over on the handle DOOR32.SYS names, or on standard input "
          "and output (add /FD)";
    else
      step.advice =
          "check the drop file's COM port (COMn is /dev/ttyS(n-1), or the device KELVAR_COMn "
          "names); a BBS that hands the caller over on standard input and output needs /FD";
    return step;
  }
  if (label == DoorLabel::kScreenFile) return {"showing a screen file", ""};
  if (IsDropFileWriteLabel(label))
    return {"writing the drop file back to the BBS",
            "let the door's user write the drop file; the BBS now has the caller's record as it "
            "was before the door"};
  return {"running the door", ""};
}

}  // namespace

void Door::ReportToSysop(std::string_view report) {
  // "--node" names the node before the drop file is read, so a drop file that fails names it too.
  int node = ctx.nodeNumber > 0 ? ctx.nodeNumber : options.node.value_or(0);
  std::string text = node > 0 ? "node " + Decimal(node) + ": " : "";
  text += report.substr(0, kLongestReport);
  // Paths come from files the BBS wrote: nothing in them may act on the sysop's terminal.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  machine.ReportToSysop(text, terminal.port.line());
}

std::string Door::ConfigFileNamed() const {
  return options.configFile.empty() ? TailConfigFile(commandTail) : options.configFile;
}

std::string Door::FatalErrorReport(int errorNumber, LocationLabel label,
                                   std::string_view logProblem) const {
  StepAdvice step;
  if (label.owner == LabelOwner::kDoor)
    step = FrameworkStep(*this, errorNumber, static_cast<DoorLabel>(label.number));
  else if (errorTrap.gameSteps)
    step = errorTrap.gameSteps(errorNumber, label.number);
  else
    step = {"running the door", ""};
  std::string report = step.doing;
  if (!errorTrap.detail.empty()) report += ": " + errorTrap.detail;
  std::string advice = !errorTrap.advice.empty() ? errorTrap.advice : step.advice;
  report += " — " + (advice.empty() ? AdviceForError(errorNumber) : advice);
  report += " (error " + Decimal(errorNumber) + " \"" + ErrorText(errorNumber) + "\" in Line " +
            Decimal(label.number);
  if (logProblem.empty())
    report += ", logged to TESSEL.ERR)";
  else
    report += "; TESSEL.ERR could not be written: " + std::string(logProblem) + ")";
  return report;
}
