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
DoorContext&& Accepted(DropFileRead&& read) {
  if (read.problem) ThrowDosError(read.problem->errorNumber, read.problem->detail);
  return std::move(read.ctx);
}

constexpr std::string_view kNodeToken = "%NODE%";

// What stands where a drop file was looked for, in words, and what the sysop can do about it (""
// where the label's own advice fits).
struct NoFileThere {
  std::string what;
  std::string advice;
};

NoFileThere WhatIsThere(const std::string& path) {
  const std::string plainFile =
      "the door reads the drop file as a plain file: have the BBS write one there";
  switch (KindOfPath(path)) {
    case PathKind::kNothing:
      break;
    case PathKind::kPlainFile:
      return {"cannot be read by the door's user", "let the door's user read it"};
    case PathKind::kDirectory:
      return {"is a folder, not a file",
              "a folder stands where the BBS should write the drop file: remove it, or correct the "
              "path"};
    case PathKind::kFifo:
      return {"is a FIFO (named pipe), not a plain file", plainFile};
    case PathKind::kDevice:
      return {"is a device, not a plain file", plainFile};
    case PathKind::kSocket:
      return {"is a socket, not a plain file", plainFile};
    case PathKind::kUnreachable:
      return {"is in a folder the door's user may not enter",
              "let the door's user search every folder on the path"};
  }
  return {"does not exist", ""};
}

// A drop file's name in which the node number was never put in place of %NODE%: what to do.
std::string UnreplacedNodeAdvice(const Door& door) {
  if (Upper(door.dropFileAsWritten).find(kNodeToken) == std::string::npos) return "";
  if (door.options.dropFile)
    return "--dropfile is taken as given: have the BBS put the node number in place of %NODE%";
  if (door.options.node) return "";
  return "start the door with --node N, which puts the node number in place of %NODE%";
}

// A drop file is looked for under its label; one that cannot be read shows the notice. The report
// quotes the name as the sysop wrote it, where it was written, and what stands there instead.
void FindDropFile(Door& door, const std::string& dosName, int16_t label) {
  door.errorLabel = label;
  if (door.FileExists(dosName)) return;
  std::string path = door.files.Path(dosName);
  NoFileThere there = WhatIsThere(path);
  if (dosName != door.ctx.dropFilePath) {  // the DOOR.SYS beside USERINFO.DAT
    door.errorDetail = path + ", which goes with the " + door.dropFileAsWritten + " that " +
                       door.dropFileNamedIn + " names, " + there.what;
  } else {
    std::string looked = path == door.dropFileAsWritten ? "" : " (looked for as " + path + ")";
    door.errorDetail = door.dropFileNamedIn + " names " + door.dropFileAsWritten + looked +
                       ", which " + there.what;
    if (there.advice.empty()) there.advice = UnreplacedNodeAdvice(door);
  }
  door.errorAdvice = there.advice;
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

// What a reader says of the file names it as the sysop wrote it.
void ReadTextDropFile(Door& door, int16_t label, TextReader reader) {
  std::string bytes = DropFileBytes(door, door.ctx.dropFilePath, label);
  DropFileSettings settings{
      .path = door.ctx.dropFilePath, .now = door.machine.Now(), .name = door.dropFileAsWritten};
  // The reader's record is made on the heap: three records of the caller in one frame would keep
  // pages of stack in memory for the whole visit.
  auto read = std::make_unique<DropFileRead>(reader(bytes, door.ctx, settings));
  door.ctx = Accepted(std::move(*read));
}

// The drop file is replaced whole through a new file beside it, so its folder must let the door's
// user in even where the file itself is writable.
void WriteTextDropFile(Door& door, int16_t label, std::string_view bytes) {
  door.errorLabel = label;
  std::string path = door.files.Path(door.ctx.dropFilePath);
  try {
    ReplaceFileContents(path, bytes);
  } catch (const DosError&) {
    std::string folder = FolderKeepingOut(path);
    if (!folder.empty())
      door.errorAdvice = "let the door's user write the folder " + folder +
                         ", where the drop file is replaced by a new one; the BBS now has the "
                         "caller's record as it was before the door";
    throw;
  }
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
  door.ReportToSysop("reading the drop file: the " + door.dropFileAsWritten + " that " +
                     door.dropFileNamedIn + " names is read with " +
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
  std::string pcboardDat = door.files.Path(ctx.pcboardDatPath);
  if (FileMissing(pcboardDat)) {
    if (!fromEnvironment.empty()) {
      door.errorAdvice = "set PCBDAT to the path of the BBS's PCBOARD.DAT";
      ThrowDosError(53, "PCBDAT names " + fromEnvironment + " (looked for as " + pcboardDat +
                            "), which does not exist");
    }
    door.errorAdvice =
        "put the BBS's PCBOARD.DAT there, or give its path in the environment variable PCBDAT";
    ThrowDosError(53, "PCBOARD.DAT, which names the users file, is not beside the " +
                          door.dropFileAsWritten + " that " + door.dropFileNamedIn +
                          " names (looked for as " + pcboardDat + ")");
  }
  ctx = Accepted(ParsePcboardDat(BoundedBytes(door, ctx.pcboardDatPath), ctx));
  std::string usersFile = door.files.Path(ctx.usersFilePath);
  if (FileMissing(usersFile)) {
    door.errorAdvice = "correct the users file's path in PCBOARD.DAT";
    ThrowDosError(53, pcboardDat + " names the users file " + ctx.usersFilePath +
                          " (looked for as " + usersFile + "), which does not exist");
  }
  RecordFile users(usersFile, kUsersFileRecordLength, RecordFile::Mode::Read);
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
  DropFileSettings settings{
      .path = ctx.dropFilePath, .now = machine.Now(), .name = dropFileAsWritten};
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
  ctx = Accepted(ParseUsersSys(usersSys, ctx,
                               {.path = ctx.dropFilePath, .now = now, .name = dropFileAsWritten}));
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
  ctx = Accepted(ParseUserinfoDat(
      userinfo, ctx, {.path = ctx.dropFilePath, .now = now, .name = dropFileAsWritten}));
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
