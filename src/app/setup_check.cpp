#include "app/setup_check.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/linux_machine.h"
#include "core/error_text.h"
#include "core/process_end.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "door/drop_files.h"
#include "dropfile/configuration.h"
#include "dropfile/pcboard.h"
#include "game/question_file.h"
#include "game/question_record.h"
#include "game/question_source.h"
#include "line/serial_device_line.h"
#include "os/dos_files.h"
#include "os/error_log.h"
#include "os/monitor_socket.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNodeToken = "%NODE%";
constexpr std::array<std::string_view, 6> kScreenFiles = {"QT01.DAT", "0009.DAT", "0002.DAT",
                                                          "HELP.DAT", "0006.DAT", "0005.DAT"};
// The files the door keeps in its directory; those that are there must be writable.
constexpr std::array<std::string_view, 8> kDoorFiles = {
    "PLAYERS.DAT",  "PLAYERS.MON", "QUIZMO1.BUL", "QUIZMO1.BLT",
    "QUIZMO1G.BLT", "QUIZMO1.LCK", "QUIZMO.LOG",  kErrorLogName};

// The machine the check's session runs on: what it is told for the sysop is kept as the check's
// findings, and everything else is the given machine's.
class FindingsMachine : public Machine {
 public:
  explicit FindingsMachine(Machine& inner) : inner_(inner) {}
  std::vector<std::string> reports;

  LocalDateTime Now() override { return inner_.Now(); }
  int64_t MonotonicMicros() override { return inner_.MonotonicMicros(); }
  void Sleep(int64_t micros, const Line* line) override { inner_.Sleep(micros, line); }
  void WaitForInput(Line* line, int seconds) override { inner_.WaitForInput(line, seconds); }
  void InputWaitsEnded() override { inner_.InputWaitsEnded(); }
  void WaitForLine(const Line* line, int64_t micros) override { inner_.WaitForLine(line, micros); }
  void WaitForRoom(const Line* line, int64_t micros) override { inner_.WaitForRoom(line, micros); }
  bool HasConsole() override { return false; }
  std::string ReadLocalKey() override { return ""; }
  void RenderLocalScreen(const TextScreen&) override {}
  void LocalBeep() override {}
  void RunShell(const TextScreen&) override {}
  void DescribeVisit(const VisitSummary&) override {}
  std::vector<int> OtherDoorsOnNode(int node) override { return inner_.OtherDoorsOnNode(node); }
  std::unique_ptr<Line> OpenCallerLine(const LineRequest&, LineOpenFailure&) override {
    return nullptr;
  }
  HandleKind InspectHandle(int handle) override { return inner_.InspectHandle(handle); }
  void ReportToSysop(const std::string& report, const Line*) override { reports.push_back(report); }
  std::string GetEnv(const std::string& name) override { return inner_.GetEnv(name); }
  void Shutdown(const TextScreen&) override {}

 private:
  Machine& inner_;
};

// The machine of `kelvar --check` itself: the real clock, environment and handles, and no waiting
// (the notices' pauses pass at once on a clock of its own).
class DryRunMachine : public Machine {
 public:
  LocalDateTime Now() override {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return LocalDateTime{.year = t.tm_year + 1900,
                         .month = t.tm_mon + 1,
                         .day = t.tm_mday,
                         .hour = t.tm_hour,
                         .minute = t.tm_min,
                         .second = t.tm_sec};
  }
  int64_t MonotonicMicros() override { return micros_; }
  void Sleep(int64_t micros, const Line*) override { micros_ += micros; }
  void WaitForInput(Line*, int seconds) override { micros_ += seconds * 1'000'000LL; }
  void WaitForLine(const Line*, int64_t micros) override { micros_ += micros; }
  void WaitForRoom(const Line*, int64_t micros) override { micros_ += micros; }
  bool HasConsole() override { return false; }
  std::string ReadLocalKey() override { return ""; }
  void RenderLocalScreen(const TextScreen&) override {}
  void LocalBeep() override {}
  void RunShell(const TextScreen&) override {}
  void DescribeVisit(const VisitSummary&) override {}
  // The check looks for live doors itself (NodeFree), without touching their sockets.
  std::vector<int> OtherDoorsOnNode(int) override { return {}; }
  std::unique_ptr<Line> OpenCallerLine(const LineRequest&, LineOpenFailure&) override {
    return nullptr;
  }
  HandleKind InspectHandle(int handle) override { return InspectProcessHandle(handle); }
  void ReportToSysop(const std::string&, const Line*) override {}
  std::string GetEnv(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
  }
  void Shutdown(const TextScreen&) override {}

 private:
  int64_t micros_ = 0;
};

// The user's name as the login (or sudo -u) set it; the door is a static program, which cannot
// look names up in the user database.
std::string UserName(Machine& machine) {
  std::string name = machine.GetEnv("USER");
  return name.empty() ? "uid " + Decimal(static_cast<long long>(geteuid())) : name;
}

bool MayWrite(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

bool MayWriteFolder(const std::string& path) {
  return access(path.c_str(), W_OK | X_OK) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

std::string KindName(DropFileKind kind) {
  const DropFileKindRow* row = FindDropFileKind(kind);
  return row != nullptr ? std::string(row->name) : "no drop file";
}

// A report of the door's own words without the note about its error log, which a check never
// writes.
std::string WithoutLogNote(std::string report) {
  size_t note = report.rfind(" (error ");
  if (note != std::string::npos && report.find("logged to TESSEL.ERR", note) != std::string::npos)
    report.erase(note);
  return report;
}

class SetupCheck {
 public:
  SetupCheck(Machine& machine, const std::string& workingDirectory,
             const std::vector<std::string>& arguments)
      : findings_(machine),
        options_(ParseDoorOptions(arguments)),
        dir_(DoorDirectoryFor(options_, workingDirectory)),
        door_(findings_, DoorSetup{.directory = dir_,
                                   .commandTail = CommandTailOfArguments(arguments),
                                   .arguments = arguments}),
        user_(UserName(machine)) {
    door_.writesNothing = true;
    door_.lineSetup.useFossil = TailSelectsFossil(door_.commandTail);  // as start-up sets it
  }

  std::vector<SetupCheckLine> Run() {
    if (!CommandLine() || !DoorDirectoryFound()) return lines_;
    bool configured = ConfigurationFile();
    bool dropFileRead = configured && DropFile();
    if (dropFileRead) CallerLine();
    bool sysopConfig = SysopConfig();
    QuestionFile();
    ScreenFiles();
    DoorFilesWritable();
    if (dropFileRead) DropFileWritable();
    if (sysopConfig) Bulletins();
    MonitorDirectory();
    if (dropFileRead || options_.node) NodeFree();
    return lines_;
  }

 private:
  void Ok(const std::string& text) { lines_.push_back({true, text}); }
  void Problem(const std::string& text) { lines_.push_back({false, text}); }

  bool CommandLine() {
    if (!options_.problem.empty()) {
      Problem("command line: " + options_.problem +
              " — the BBS left its specifier unreplaced or passed the wrong one: check the "
              "entry's specifiers (kelvar --init DIR --bbs NAME prints them)");
      return false;
    }
    for (const std::optional<std::string>& value : {options_.dropFile, options_.directory}) {
      if (value && value->find_first_of("%{") != std::string::npos) {
        Problem("command line: " + *value +
                " still holds a specifier the BBS did not replace — check the letter in the "
                "BBS's entry, or give the path itself");
        return false;
      }
    }
    if (TailConfigFile(door_.commandTail).empty()) {
      Problem("command line: no configuration file is named — kelvar --check DOOR.CFG [options]");
      return false;
    }
    return true;
  }

  bool DoorDirectoryFound() {
    std::string from = options_.directory ? "from --dir" : "the working directory";
    if (!IsFolder(dir_)) {
      Problem("door directory " + dir_ + " (" + from +
              "): no such directory — give --dir the directory kelvar --init laid out");
      return false;
    }
    Ok("door directory " + dir_ + " (" + from + ")");
    return true;
  }

  bool ConfigurationFile() {
    std::string name = TailConfigFile(door_.commandTail);
    std::string path = door_.files.Path(name);
    if (FileMissing(path)) {
      std::string where = options_.directory ? "" : " (the working directory)";
      Problem("configuration file " + name + ": not in " + dir_ + where +
              " — start the door in the door directory (the BBS's start directory), or add "
              "--dir DIR; kelvar --init DIR --bbs NAME writes a DOOR.CFG");
      return false;
    }
    ConfigurationRead read;
    try {
      read = ParseConfiguration(ReadFileBytes(path),
                                [this](const std::string& n) { return findings_.GetEnv(n); });
    } catch (const DosError& error) {
      Problem("configuration file " + path + ": " + ErrorText(error.number) +
              (error.systemError != 0 ? std::string(": ") + strerror(error.systemError) : "") +
              " — let user " + user_ + " read it");
      return false;
    }
    if (read.problem) {
      Problem("configuration file " + path + ": " + read.problem->detail +
              " — it needs four lines: the drop file's path, the BBS's name, the sysop's first "
              "and last name");
      return false;
    }
    const Configuration& config = read.config;
    if (!options_.dropFile && config.dropFilePath.find(kNodeToken) != std::string::npos &&
        !options_.node) {
      Problem("configuration file " + path + ": line 1 " + config.dropFilePath +
              " holds %NODE% and no --node N is given — add --node and the BBS's node specifier "
              "to the command line");
      return false;
    }
    Ok("configuration file " + path + ": the drop file " +
       (options_.dropFile ? *options_.dropFile + " (from --dropfile)" : config.dropFilePath) +
       ", BBS \"" + config.bbsName + "\", sysop \"" + config.sysopFirstName + " " +
       config.sysopLastName + "\"");
    return true;
  }

  bool DropFile() {
    DoorContext& ctx = door_.ctx;
    try {
      door_.ReadCallerRecord();
    } catch (const ProcessEnd&) {
      std::string said = findings_.reports.empty() ? "the door would end here"
                                                   : WithoutLogNote(findings_.reports.back());
      Problem("drop file: " + said + MissingDropFileHint());
      return false;
    } catch (const DosError& error) {
      std::string detail = error.detail;
      if (error.systemError != 0) detail += std::string(": ") + strerror(error.systemError);
      Problem("drop file " + ctx.dropFilePath + ": " + detail + " (" + ErrorText(error.number) +
              ") — check what the BBS wrote there and that the path names its drop file");
      return false;
    } catch (const std::exception& error) {
      Problem("drop file " + ctx.dropFilePath + ": " + error.what());
      return false;
    }
    std::string minutes = Decimal(ctx.minutesLeftAtEntry);
    Ok("drop file " + door_.files.Path(ctx.dropFilePath) + " (" + KindName(ctx.dropFileKind) +
       "): caller \"" + ctx.fullName + "\", node " + Decimal(ctx.nodeNumber) + ", " + minutes +
       " minutes left, " + (ctx.useColor ? "ANSI colour" : "plain text"));
    return true;
  }

  // A missing drop file is often one no caller has had written yet.
  std::string MissingDropFileHint() const {
    if (!FileMissing(door_.files.Path(door_.ctx.dropFilePath))) return "";
    return "; the BBS writes it only when a caller opens the door: open it once from the BBS "
           "and check again";
  }

  void CallerLine() {
    const DoorContext& ctx = door_.ctx;
    Door::CallerLineChoice choice = door_.ChooseCallerLine();
    bool door32 = ctx.dropFileKind == DropFileKind::Door32Sys;
    bool plain = !door_.lineSetup.useFossil && !options_.connectPort;
    HandleKind named = door32 && ctx.lineHandle >= 0 ? findings_.InspectHandle(ctx.lineHandle)
                                                     : HandleKind::kClosed;
    HandleKind input = findings_.InspectHandle(0);
    std::string handle = "DOOR32.SYS names handle " + Decimal(ctx.lineHandle) + " (comm type " +
                         Decimal(ctx.commType) + ")";
    if (door32 && plain && named == HandleKind::kSocket && input == HandleKind::kTerminal) {
      Problem("caller line: " + handle +
              ", a socket, while standard input is a terminal: the BBS relays the caller "
              "through that terminal and the door would race it for the caller's keys — add /FD");
      return;
    }
    if (door32 && plain && ctx.lineHandle >= 0 && named == HandleKind::kClosed) {
      Ok("caller line: " + handle +
         ", which is not open in this check: started by the BBS, a socket or terminal there is "
         "the caller line; add /FD if the BBS puts the caller on standard I/O instead");
      return;
    }
    if (!choice.problem.empty()) {
      Problem("caller line: " + choice.problem +
              " — add /FD when the BBS puts the caller on the door's standard input and output");
      return;
    }
    if (choice.local) {
      Problem("caller line: none: " + handle +
              " and no open handle, so the door would take the call for a local one — add /FD "
              "when the BBS puts the caller on standard I/O (Synchronet's Intercept I/O, Envy, "
              "Magicka's stdio = true)");
      return;
    }
    std::string why;
    std::string telnet = choice.telnet ? ", telnet spoken by the door" : "";
    if (door_.lineSetup.useFossil) {
      why = "/FD is given";
    } else if (options_.connectPort) {
      why = "--connect is given";
    } else if (!door32) {
      std::string device = SerialDevicePathFor(
          ctx.comPort,
          findings_.GetEnv("KELVAR_COM" + Decimal(static_cast<long long>(ctx.comPort))));
      if (ctx.comPort < 1 || access(device.c_str(), F_OK) != 0) {
        Problem("caller line: the drop file names COM" + Decimal(ctx.comPort) +
                " and no /FD is "
                "given, but there is no " +
                device + " — add /FD when the BBS puts the caller on standard I/O (a pty)");
        return;
      }
      why = "the drop file names COM" + Decimal(ctx.comPort) + " (" + device +
            ") and no /FD is given; a BBS that puts the caller on standard I/O needs /FD";
    } else if (named != HandleKind::kClosed) {
      why = handle;
    } else {
      why = handle + ", not open: standard input and output";
    }
    Ok("caller line: " + choice.describe + " (" + why + telnet + ")");
  }

  bool SysopConfig() {
    std::string path = door_.files.Path("SYSOP.CFG");
    try {
      TextFileReader config(path);
      bulletinTargets_[0] = config.ReadLine();
      bulletinTargets_[1] = config.ReadLine();
      for (int line = 3; line <= 5; ++line) config.ReadLine();
    } catch (const DosError& error) {
      if (error.number == kFileNotFound)
        Problem("SYSOP.CFG: not in " + dir_ + " — kelvar --init " + dir_ + " adds it");
      else
        Problem("SYSOP.CFG " + path + ": " + ErrorText(error.number) +
                " — it needs five lines; lines 1 and 2 say where the bulletins go");
      return false;
    }
    Ok("SYSOP.CFG " + path + ": the bulletins go to " + Shown(bulletinTargets_[0]) + " and " +
       Shown(bulletinTargets_[1]));
    return true;
  }

  static std::string Shown(const std::string& target) {
    return target.empty() ? "the door directory" : "\"" + target + "\"";
  }

  void QuestionFile() {
    std::string path = door_.files.Path(kQuestionFileName);
    if (FileMissing(path)) {
      Problem("KELVAR.DAT: not in " + dir_ + " — kelvar --init " + dir_ +
              " adds the bundled questions; kelvar-questions import builds your own");
      return;
    }
    std::string bytes;
    try {
      bytes = ReadFileBytes(path);
    } catch (const DosError& error) {
      Problem("KELVAR.DAT " + path + ": " + ErrorText(error.number) + " — let user " + user_ +
              " read it");
      return;
    }
    std::vector<std::string> numbers;
    for (size_t at = 0; at + kQuestionRecordLength <= bytes.size(); at += kQuestionRecordLength)
      numbers.push_back(
          DecodeQuestionRecord(std::string_view(bytes).substr(at, kQuestionRecordLength)).number);
    WalkReport walk = WalkQuestionNumbers(numbers);
    if (!walk.hasQuestionOne) {
      Problem("KELVAR.DAT " + path + ": " + Decimal(static_cast<long long>(numbers.size())) +
              " questions and no question 1, so callers get none — rebuild it with "
              "kelvar-questions import");
      return;
    }
    FileCheck check = CheckQuestionFile(bytes);
    Ok("KELVAR.DAT " + path + ": " + Decimal(static_cast<long long>(numbers.size())) +
       (numbers.size() == 1 ? " question" : " questions") + ", 1 to " + Decimal(walk.lastReached) +
       " asked in turn" +
       (check.ok ? "" : " (kelvar-questions check " + path + " lists what else it found)"));
  }

  void ScreenFiles() {
    std::string missing;
    for (std::string_view name : kScreenFiles) {
      if (door_.FileExists(name)) continue;
      missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    if (!missing.empty()) {
      Problem("screen files: " + missing + " missing or unreadable in " + dir_ +
              " — kelvar --init " + dir_ + " puts back what is missing");
      return;
    }
    Ok("screen files: QT01.DAT, 0009.DAT, 0002.DAT, HELP.DAT, 0006.DAT and 0005.DAT");
  }

  void DoorFilesWritable() {
    std::string refused;
    if (!MayWriteFolder(dir_)) refused = dir_;
    for (std::string_view name : kDoorFiles) {
      std::string path = door_.files.Path(name);
      if (!FileMissing(path) && !MayWrite(path)) refused += (refused.empty() ? "" : ", ") + path;
    }
    if (!refused.empty()) {
      Problem("user " + user_ + " may not write " + refused +
              " — give the directory to the BBS's user: sudo chown -R " + user_ + ": " + dir_);
      return;
    }
    Ok("user " + user_ + " may write the door directory and the door's files in it");
  }

  // What the door writes back at the end: text drop files are replaced whole (a new file in their
  // folder), the PCBoard files have their records written in place; DOOR32.SYS and GTUSER.BBS
  // are not written back.
  void DropFileWritable() {
    const DoorContext& ctx = door_.ctx;
    std::string path = door_.files.Path(ctx.dropFilePath);
    const DropFileKindRow* kind = FindDropFileKind(ctx.dropFileKind);
    if (kind != nullptr && kind->write == nullptr) {
      Ok("drop file: the door does not write " + std::string(kind->name) + " back");
      return;
    }
    std::vector<std::string> inPlace;
    switch (ctx.dropFileKind) {
      case DropFileKind::PcboardSys:
        inPlace = {door_.files.Path(ctx.usersFilePath), path};
        break;
      case DropFileKind::UsersSys:
        inPlace = {door_.files.Path(ctx.usersFilePath),
                   door_.files.Path(BesideUsersSys(ctx.dropFilePath, "PCBOARD.SYS")), path};
        break;
      default:
        break;
    }
    std::string refused;
    for (const std::string& file : inPlace)
      if (!MayWrite(file)) refused += (refused.empty() ? "" : ", ") + file;
    std::string folder = FolderOf(path);
    if (inPlace.empty() && !MayWriteFolder(folder)) refused = folder;
    if (inPlace.empty() && refused.empty() && !MayWrite(path)) refused = path;
    if (!refused.empty()) {
      Problem("user " + user_ + " may not write " + refused +
              ", where the door writes the drop file back — let the BBS's user write it");
      return;
    }
    Ok("user " + user_ + " may write the drop file back" +
       (inPlace.empty() ? " in " + folder : ""));
  }

  void Bulletins() {
    for (int line = 1; line <= 2; ++line) {
      const std::string& target = bulletinTargets_[line - 1];
      std::string path = target.empty() ? dir_ : door_.files.Path(target);
      std::string where =
          "bulletin target " + Shown(target) + " (SYSOP.CFG line " + Decimal(line) + ")";
      std::string folder = IsFolder(path) ? path : FolderOf(path);
      if (!IsFolder(folder)) {
        Problem(where + ": the folder " + folder +
                " does not exist — make it, or point SYSOP.CFG line " + Decimal(line) +
                " at the BBS's bulletin folder or file");
      } else if (!MayWriteFolder(folder) ||
                 (folder != path && !FileMissing(path) && !MayWrite(path))) {
        Problem(where + ": user " + user_ + " may not write " + path +
                " — let the BBS's user write it");
      } else {
        Ok(where + ": " + (folder == path ? "the folder " : "the file ") + path);
      }
    }
  }

  void MonitorDirectory() {
    std::string run = MonitorRunDirectory(findings_.GetEnv("XDG_RUNTIME_DIR"), dir_);
    struct stat info {};
    if (lstat(run.c_str(), &info) != 0) {
      if (MayWriteFolder(FolderOf(run)))
        Ok("monitor run directory " + run + ": made by the first door without a console");
      else
        Problem("monitor run directory " + run + ": user " + user_ + " may not make it in " +
                FolderOf(run) + " — let that user write " + FolderOf(run));
      return;
    }
    if (!S_ISDIR(info.st_mode)) {
      Problem("monitor run directory " + run +
              ": something that is no folder stands there — remove it; the door makes its own");
    } else if (info.st_uid != geteuid()) {
      Problem("monitor run directory " + run + ": it belongs to uid " +
              Decimal(static_cast<long long>(info.st_uid)) + ", not to user " + user_ +
              " — remove it, or run the door as its owner");
    } else {
      Ok("monitor run directory " + run + ": user " + user_ + "'s");
    }
  }

  // A door that is running holds its node's socket in a run directory; its process is alive.
  void NodeFree() {
    int node = door_.ctx.nodeNumber > 0 ? door_.ctx.nodeNumber : options_.node.value_or(0);
    std::string runtime = findings_.GetEnv("XDG_RUNTIME_DIR");
    std::vector<std::string> places = {MonitorRunDirectory(runtime, dir_)};
    if (places[0] != MonitorRunDirectory("", dir_)) places.push_back(MonitorRunDirectory("", dir_));
    for (const std::string& place : places) {
      RunDirectory run;
      std::string problem;
      if (!run.OpenExisting(place, problem)) continue;
      for (const MonitorSocketEntry& entry : MonitorSocketsIn(run)) {
        if (entry.node != node || entry.pid == getpid()) continue;
        if (kill(entry.pid, 0) != 0 && errno != EPERM) continue;
        Problem("node " + Decimal(node) + ": a door is running on it already (process " +
                Decimal(static_cast<long long>(entry.pid)) +
                ") — give each node its own number: --node with the BBS's node specifier, and "
                "%NODE% in DOOR.CFG line 1 or --dropfile for its own drop file");
        return;
      }
    }
    Ok("node " + Decimal(node) + ": no other door is running on it");
  }

  FindingsMachine findings_;
  DoorOptions options_;
  std::string dir_;
  Door door_;
  std::string user_;
  std::array<std::string, 2> bulletinTargets_;
  std::vector<SetupCheckLine> lines_;
};

}  // namespace

std::string DoorDirectoryFor(const DoorOptions& options, const std::string& workingDirectory) {
  if (!options.directory) return workingDirectory;
  fs::path named = fs::path(*options.directory);
  if (named.is_relative()) named = fs::path(workingDirectory) / named;
  named = named.lexically_normal();
  if (!named.has_filename()) named = named.parent_path();  // "DIR/" names DIR
  return named.string();
}

std::vector<SetupCheckLine> CheckSetup(Machine& machine, const std::string& workingDirectory,
                                       const std::vector<std::string>& arguments) {
  return SetupCheck(machine, workingDirectory, arguments).Run();
}

std::string FormatCheckLine(const SetupCheckLine& line) {
  return (line.ok ? "ok       " : "PROBLEM  ") + line.text;
}

int RunSetupCheck(const std::vector<std::string>& arguments) {
  std::error_code error;
  fs::path here = fs::current_path(error);
  DryRunMachine machine;
  std::vector<SetupCheckLine> lines = CheckSetup(machine, error ? "." : here.string(), arguments);
  int problems = 0;
  for (const SetupCheckLine& line : lines) {
    std::string text = FormatCheckLine(line) + "\n";
    std::fputs(text.c_str(), stdout);
    if (!line.ok) ++problems;
  }
  std::string summary = problems == 0
                            ? "All well: the door can serve a caller with this set-up.\n"
                            : Decimal(problems) + (problems == 1 ? " problem" : " problems") +
                                  " to mend before a caller comes.\n";
  std::fputs(summary.c_str(), stdout);
  return problems == 0 ? 0 : 1;
}
