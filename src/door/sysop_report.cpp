// The report that tells a sysop why the door could not serve the caller. The banner and the
// error log's line are for a sysop at the local screen; a BBS that runs the door headless leaves
// nobody there, so the same failure also goes, in words, to the system log and standard error.
#include <string>
#include <string_view>

#include "core/error_text.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "dropfile/command_line.h"

namespace {

constexpr size_t kLongestReport = 1500;

// What a sysop can do about an error, whatever the step.
std::string AdviceForError(int errorNumber) {
  switch (errorNumber) {
    case 53:
      return "check that the file is there";
    case 57:
      return "check the disk and the device";
    case 61:
      return "free some space on that disk";
    case 62:
      return "the file is cut short: check what wrote it";
    case 63:
      return "the record number is outside the file: check what wrote it";
    case 64:
    case 76:
      return "check the name and that its folder exists";
    case 68:
      return "check that the device exists and that the door's user may open it";
    case 70:
    case 75:
      return "let the door's user read and write it (a plain file in a folder it may write)";
    case 7:
      return "the machine ran out of memory; start the door again";
    default:
      return "the door did not foresee this; please report it with this line";
  }
}

bool IsDropFileReadLabel(int label) {
  switch (label) {
    case 20:   // CALLINFO.BBS
    case 30:   // DOOR.SYS, also the one beside USERINFO.DAT
    case 40:   // DORINFOx.DEF
    case 45:   // GTUSER.BBS
    case 50:   // PCBOARD.SYS and the PCBoard users file
    case 60:   // USERS.SYS with PCBOARD.SYS and the users file
    case 73:   // TRIBBS.SYS
    case 75:   // USERINFO.DAT
    case 78:   // DOOR32.SYS
    case 120:  // SFDOORS.DAT
      return true;
    default:
      return false;
  }
}

bool IsDropFileWriteLabel(int label) {
  switch (label) {
    case 55:   // PCBOARD.SYS and the users file
    case 65:   // USERS.SYS, PCBOARD.SYS and the users file
    case 130:  // DOOR.SYS
    case 135:  // CALLINFO.BBS
    case 140:  // DORINFOx.DEF
    case 145:  // SFDOORS.DAT
    case 150:  // USERINFO.DAT
    case 155:  // TRIBBS.SYS
      return true;
    default:
      return false;
  }
}

// The framework's own steps: start-up (while the game has not yet claimed the labels it shares
// with it), the screens and the drop file written back at the end.
StepAdvice FrameworkStep(const Door& door, int errorNumber, int label) {
  const std::string configName = door.ConfigFileNamed();
  if (label == 10) {
    StepAdvice step{"reading the configuration file " + configName, ""};
    if (errorNumber == 53)
      step.advice = "name it on the door's command line as it is in the door directory " +
                    door.files.DoorDirectory() +
                    " (or give its full path), and have the BBS start the door there";
    if (errorNumber == 62)
      step.advice =
          "it needs four lines: the drop file's path, the BBS's name, the sysop's first and last "
          "name";
    if (errorNumber == 5) step.advice = "see kelvar --help";
    return step;
  }
  if (IsDropFileReadLabel(label)) {
    StepAdvice step{"reading the drop file", ""};
    if (errorNumber == 53) step.advice = "check the BBS's drop-file path";
    if (errorNumber == 62)
      step.advice = "check that the BBS writes this drop file whole, in the format its name says";
    if (errorNumber == 63) step.advice = "check the users file that PCBOARD.DAT (or PCBDAT) names";
    return step;
  }
  if (label == 90) {
    StepAdvice step{"opening the caller line", ""};
    if (errorNumber != 68) return step;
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
  if (label == 70) return {"showing a screen file", ""};
  if (label == 80) return {"showing the top ten", ""};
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

std::string Door::FatalErrorReport(int errorNumber, int errorLine,
                                   std::string_view logProblem) const {
  std::optional<StepAdvice> step;
  if (gameSteps) step = gameSteps(errorNumber, errorLine);
  if (!step) step = FrameworkStep(*this, errorNumber, errorLine);
  std::string report = step->doing;
  if (!errorDetail.empty()) report += ": " + errorDetail;
  std::string advice = !errorAdvice.empty() ? errorAdvice : step->advice;
  report += " — " + (advice.empty() ? AdviceForError(errorNumber) : advice);
  report += " (error " + Decimal(errorNumber) + " \"" + ErrorText(errorNumber) + "\" in Line " +
            Decimal(errorLine);
  if (logProblem.empty())
    report += ", logged to TESSEL.ERR)";
  else
    report += "; TESSEL.ERR could not be written: " + std::string(logProblem) + ")";
  return report;
}
