// The session's drop-file work: the readers find and read the files, take what the pure readers of
// dropfile/ make of their bytes into the record, and end in the error trap under their location
// label when a file cannot be used; the writers write back what the pure writers make of the
// record. Each file's label is set before the file is touched, so a failure is logged under the
// step that failed and not under whatever ran before it.
#include <optional>
#include <string>
#include <string_view>

#include "core/process_end.h"
#include "core/text_helpers.h"
#include "door/door.h"
#include "dropfile/callinfo_bbs.h"
#include "dropfile/command_line.h"
#include "dropfile/door32_sys.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/drop_file.h"
#include "dropfile/gtuser_bbs.h"
#include "dropfile/pcboard.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/tribbs_sys.h"
#include "dropfile/userinfo_dat.h"
#include "os/dos_files.h"

namespace {

// Location labels of the error report.
constexpr int16_t kCallinfoLabel = 20;
constexpr int16_t kDoorSysLabel = 30;
constexpr int16_t kDorinfoLabel = 40;
constexpr int16_t kGtuserLabel = 45;
constexpr int16_t kReadPcboardLabel = 50;
constexpr int16_t kWritePcboardLabel = 55;
constexpr int16_t kReadUsersSysLabel = 60;
constexpr int16_t kWriteUsersSysLabel = 65;
constexpr int16_t kTribbsLabel = 73;
constexpr int16_t kUserinfoLabel = 75;
constexpr int16_t kDoor32Label = 78;
constexpr int16_t kSfdoorsLabel = 120;
constexpr int16_t kWriteDoorSysLabel = 130;
constexpr int16_t kWriteCallinfoLabel = 135;
constexpr int16_t kWriteDorinfoLabel = 140;
constexpr int16_t kWriteSfdoorsLabel = 145;
constexpr int16_t kWriteUserinfoLabel = 150;
constexpr int16_t kWriteTribbsLabel = 155;

// A pure reader of one text drop file.
using TextReader = DropFileRead (*)(std::string_view, DoorContext, const DropFileSettings&);

// The record a reader made, or the end of the door with the reader's problem (under the label
// that is set).
DoorContext Accepted(DropFileRead read) {
  if (read.problem) ThrowDosError(read.problem->errorNumber, read.problem->detail);
  return std::move(read.ctx);
}

// Where the sysop finds the name of a drop file that is missing: the configuration line that
// names it, and the path the door looked for.
std::string MissingDropFile(Door& door, const std::string& dosName) {
  std::string config = TailConfigFile(door.commandTail);
  std::string path = door.files.Path(dosName);
  if (dosName != door.ctx.dropFilePath)  // the DOOR.SYS beside USERINFO.DAT
    return path + ", which goes with the " + door.ctx.dropFilePath + " that " + config +
           " line 1 names, does not exist";
  std::string looked = path == dosName ? "" : " (looked for as " + path + ")";
  return config + " line 1 names " + dosName + looked + ", which does not exist";
}

// A drop file is looked for under its label; a missing one shows the notice.
void FindDropFile(Door& door, const std::string& dosName, int16_t label) {
  door.errorLabel = label;
  if (door.FileExists(dosName)) return;
  door.errorDetail = MissingDropFile(door, dosName);
  door.DropFileMissing(label);
}

// The bytes of a file the BBS wrote for the door, under the label that is set; one larger than
// any BBS writes is refused as no drop file, with the notice of a missing one.
std::string BoundedBytes(Door& door, const std::string& dosName) {
  std::string path = door.files.Path(dosName);
  std::optional<std::string> bytes = ReadFileBytesUpTo(path, kLargestDropFile);
  if (bytes) return std::move(*bytes);
  door.errorDetail = path + " is larger than " + std::string(kLargestDropFileText) +
                     ", more than any BBS writes, so it is no drop file";
  door.DropFileMissing(door.errorLabel);
}

std::string DropFileBytes(Door& door, const std::string& dosName, int16_t label) {
  FindDropFile(door, dosName, label);
  return BoundedBytes(door, dosName);
}

void ReadTextDropFile(Door& door, int16_t label, TextReader reader) {
  std::string bytes = DropFileBytes(door, door.ctx.dropFilePath, label);
  DropFileSettings settings{.path = door.ctx.dropFilePath, .now = door.machine.Now()};
  door.ctx = Accepted(reader(bytes, door.ctx, settings));
}

void WriteTextDropFile(Door& door, int16_t label, std::string_view bytes) {
  door.errorLabel = label;
  ReplaceFileContents(door.files.Path(door.ctx.dropFilePath), bytes);
}

// A start-up that cannot serve the caller ends with the exit code of a fatal end.
[[noreturn]] void EndStartup() {
  throw ProcessEnd{kFatalExitCode};
}

// The PCBOARD.SYS beside a USERS.SYS is missing or shorter than its record: the sysop is told on
// the local screen, and the door ends without a line in the error log.
[[noreturn]] void ShortPcboardSysNotice(Door& door, const std::string& pcboardSysName) {
  door.machine.LocalBeep();
  door.ConsoleWrite("Error reading PCBOARD.SYS\r\n");
  door.ReportToSysop("reading the drop file: the " + door.ctx.dropFilePath + " that " +
                     TailConfigFile(door.commandTail) + " line 1 names is read with " +
                     door.files.Path(pcboardSysName) + ", which is missing or shorter than its " +
                     Decimal(static_cast<long long>(kPcboardSysLength)) +
                     " bytes — check that the BBS writes PCBOARD.SYS beside USERS.SYS");
  door.Delay(4);
  EndStartup();
}

// An empty connect speed means the BBS did not set up the call: nothing is shown or written.
void EndUnlessACallIsSetUp(Door& door, const std::string& pcboardSysName) {
  if (!door.ctx.connectSpeed.empty()) return;
  door.ReportToSysop("reading the drop file: " + door.files.Path(pcboardSysName) +
                     " gives no connect speed, so the BBS has set up no call — start the door "
                     "from the BBS, which writes the caller's speed there");
  EndStartup();
}

// PCBOARD.DAT (from the environment variable PCBDAT, else the given path) for the users file, and
// the caller's record of that file. A record number past the end names no user: reading it would
// hand back an empty record and writing it would add one to the BBS's file.
void ReadUsersFileRecord(Door& door, const std::string& pcboardDatBeside) {
  DoorContext& ctx = door.ctx;
  std::string fromEnvironment = door.machine.GetEnv("PCBDAT");
  ctx.pcboardDatPath = fromEnvironment.empty() ? pcboardDatBeside : fromEnvironment;
  ctx = Accepted(ParsePcboardDat(BoundedBytes(door, ctx.pcboardDatPath), ctx));
  RecordFile users(door.files.Path(ctx.usersFilePath), kUsersFileRecordLength,
                   RecordFile::Mode::Read);
  if (ctx.userRecord > users.Count())
    ThrowDosError(63,
                  "record " + Decimal(ctx.userRecord) + " is past the end of " + ctx.usersFilePath);
  ctx = ParseUsersFileRecord(users.Read(ctx.userRecord), ctx);
}

// Writes one record into an existing file; the bytes around it stay as they are.
void StoreRecord(Door& door, const std::string& dosName, size_t length, long number,
                 const std::string& image) {
  if (!door.FileExists(dosName))
    ThrowDosError(53, "writing back " + dosName + ", which no longer exists");
  RecordFile file(door.files.Path(dosName), length, RecordFile::Mode::ReadWrite);
  file.Write(number, image);
  file.Close();
}

void WriteUsersFileRecord(Door& door) {
  StoreRecord(door, door.ctx.usersFilePath, kUsersFileRecordLength, door.ctx.userRecord,
              FormatUsersFileRecord(door.ctx));
}

}  // namespace

void Door::ReadPcboardSys() {
  ctx.dropFileKind = DropFileKind::PcboardSys;
  std::string bytes = DropFileBytes(*this, ctx.dropFilePath, kReadPcboardLabel);
  DropFileSettings settings{.path = ctx.dropFilePath, .now = machine.Now()};
  ctx = Accepted(ParsePcboardSys(bytes, ctx, settings));
  EndUnlessACallIsSetUp(*this, ctx.dropFilePath);
  ReadUsersFileRecord(*this, PcboardDatBesidePcboardSys(ctx.dropFilePath));
}

void Door::ReadUsersSys() {
  ctx.dropFileKind = DropFileKind::UsersSys;
  FindDropFile(*this, ctx.dropFilePath, kReadUsersSysLabel);
  std::string pcboardSysName = BesideUsersSys(ctx.dropFilePath, "PCBOARD.SYS");
  if (!FileExists(pcboardSysName)) ShortPcboardSysNotice(*this, pcboardSysName);
  std::string pcboardSys = BoundedBytes(*this, pcboardSysName);
  if (pcboardSys.size() < kPcboardSysLength) ShortPcboardSysNotice(*this, pcboardSysName);
  LocalDateTime now = machine.Now();
  ctx = Accepted(
      ParsePcboardSysBesideUsersSys(pcboardSys, ctx, {.path = pcboardSysName, .now = now}));
  EndUnlessACallIsSetUp(*this, pcboardSysName);
  ReadUsersFileRecord(*this, BesideUsersSys(ctx.dropFilePath, "PCBOARD.DAT"));
  std::string usersSys = BoundedBytes(*this, ctx.dropFilePath);
  ctx = Accepted(ParseUsersSys(usersSys, ctx, {.path = ctx.dropFilePath, .now = now}));
}

void Door::ReadDoorSys() {
  ReadTextDropFile(*this, kDoorSysLabel, ParseDoorSys);
}

void Door::ReadCallinfoBbs() {
  ReadTextDropFile(*this, kCallinfoLabel, ParseCallinfoBbs);
}

void Door::ReadDorinfoDef() {
  ReadTextDropFile(*this, kDorinfoLabel, ParseDorinfoDef);
}

void Door::ReadSfdoorsDat() {
  ReadTextDropFile(*this, kSfdoorsLabel, ParseSfdoorsDat);
}

// The DOOR.SYS beside USERINFO.DAT is read (and refused) under its own label before USERINFO.DAT
// is looked at.
void Door::ReadUserinfoDat() {
  std::string doorSysName = UserinfoDoorSysPath(ctx.dropFilePath);
  std::string doorSys = DropFileBytes(*this, doorSysName, kDoorSysLabel);
  LocalDateTime now = machine.Now();
  ctx = Accepted(ParseDoorSys(doorSys, ctx, {.path = doorSysName, .now = now}));
  std::string userinfo = DropFileBytes(*this, ctx.dropFilePath, kUserinfoLabel);
  ctx = Accepted(ParseUserinfoDat(userinfo, ctx, {.path = ctx.dropFilePath, .now = now}));
}

void Door::ReadGtuserBbs() {
  ReadTextDropFile(*this, kGtuserLabel, ParseGtuserBbs);
}

void Door::ReadTribbsSys() {
  ReadTextDropFile(*this, kTribbsLabel, ParseTribbsSys);
}

void Door::ReadDoor32Sys() {
  ReadTextDropFile(*this, kDoor32Label, ParseDoor32Sys);
}

void Door::WritePcboardSys() {
  errorLabel = kWritePcboardLabel;
  WriteUsersFileRecord(*this);
  StoreRecord(*this, ctx.dropFilePath, kPcboardSysLength, 1, FormatPcboardSys(ctx));
}

void Door::WriteUsersSys() {
  errorLabel = kWriteUsersSysLabel;
  WriteUsersFileRecord(*this);
  StoreRecord(*this, BesideUsersSys(ctx.dropFilePath, "PCBOARD.SYS"), kPcboardSysLength, 1,
              FormatPcboardSys(ctx));
  StoreRecord(*this, ctx.dropFilePath, UsersSysLength(ctx.usersSysVersion), 1,
              FormatUsersSys(ctx, machine.Now()));
}

void Door::WriteDoorSys() {
  WriteTextDropFile(*this, kWriteDoorSysLabel, FormatDoorSys(ctx));
}

void Door::WriteCallinfoBbs() {
  WriteTextDropFile(*this, kWriteCallinfoLabel, FormatCallinfoBbs(ctx));
}

void Door::WriteDorinfoDef() {
  WriteTextDropFile(*this, kWriteDorinfoLabel, FormatDorinfoDef(ctx));
}

void Door::WriteSfdoorsDat() {
  WriteTextDropFile(*this, kWriteSfdoorsLabel, FormatSfdoorsDat(ctx));
}

// Only USERINFO.DAT goes back; the DOOR.SYS read beside it stays as it was.
void Door::WriteUserinfoDat() {
  WriteTextDropFile(*this, kWriteUserinfoLabel, FormatUserinfoDat(ctx));
}

void Door::WriteTribbsSys() {
  WriteTextDropFile(*this, kWriteTribbsLabel, FormatTribbsSys(ctx));
}

// No caller is connected yet, so the notice goes to the local screen only.
void Door::DropFileMissing(int16_t locationLabel) {
  screen.ClearTextArea();
  machine.LocalBeep();
  screen.SetColor(kLightRed, kBlack);
  screen.MoveCursor(19, 20);
  ConsoleWrite("Error reading System File!!");
  screen.SetColor(kWhite, kBlack);
  Delay(4);
  ErrorTrap(53, locationLabel);
}
