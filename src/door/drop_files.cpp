// The session's drop-file work and the table of kinds: the readers find and read the files, take
// what the pure readers of dropfile/ make of their bytes into the record, and end in the error
// trap under their location label when a file cannot be used; the writers write back what the
// pure writers make of the record. Each file's label is set before the file is touched, so a
// failure is logged under the step that failed and not under whatever ran before it.
#include "door/drop_files.h"

#include <algorithm>
#include <iterator>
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

// A pure reader of one drop file, and a pure writer of one text drop file.
using DropFileParse = DropFileRead (*)(std::string_view, DoorContext, const DropFileSettings&);
using DropFileFormat = std::string (*)(const DoorContext&);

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
  if (Upper(door.dropFileNamed.asWritten).find(kNodeToken) == std::string::npos) return "";
  if (door.options.dropFile)
    return "--dropfile is taken as given: have the BBS put the node number in place of %NODE%";
  if (door.options.node) return "";
  return "start the door with --node N, which puts the node number in place of %NODE%";
}

// No caller is connected yet, so the notice goes to the local screen only: clear, beep, "Error
// reading System File!!" at row 19, column 20, a 4-second pause, then error 53 under the label.
[[noreturn]] void DropFileMissing(Door& door, LocationLabel label) {
  TextScreen& screen = door.terminal.screen;
  screen.ClearTextArea();
  door.machine.LocalBeep();
  screen.SetColor(kLightRed, kBlack);
  screen.MoveCursor(19, 20);
  door.terminal.ConsoleWrite("Error reading System File!!");
  screen.SetColor(kWhite, kBlack);
  door.terminal.Delay(4);
  door.ErrorTrap(kFileNotFound, label);
}

// A drop file is looked for under its label; one that cannot be read shows the notice. The report
// quotes the name as the sysop wrote it, where it was written, and what stands there instead.
void FindDropFile(Door& door, const std::string& dosName, DoorLabel label) {
  door.errorTrap.label = label;
  if (door.FileExists(dosName)) return;
  std::string path = door.files.Path(dosName);
  NoFileThere there = WhatIsThere(path);
  if (dosName != door.ctx.dropFilePath) {  // the DOOR.SYS beside USERINFO.DAT
    door.errorTrap.detail = path + ", which goes with the " + door.dropFileNamed.asWritten +
                            " that " + door.dropFileNamed.where + " names, " + there.what;
  } else {
    std::string looked =
        path == door.dropFileNamed.asWritten ? "" : " (looked for as " + path + ")";
    door.errorTrap.detail = door.dropFileNamed.where + " names " + door.dropFileNamed.asWritten +
                            looked + ", which " + there.what;
    if (there.advice.empty()) there.advice = UnreplacedNodeAdvice(door);
  }
  door.errorTrap.advice = there.advice;
  DropFileMissing(door, label);
}

// The bytes of a file the BBS wrote for the door, under the label that is set; one larger than
// any BBS writes is refused as no drop file, with the notice of a missing one.
std::string BoundedBytes(Door& door, const std::string& dosName) {
  std::string path = door.files.Path(dosName);
  std::optional<std::string> bytes = ReadFileBytesUpTo(path, kLargestDropFile);
  if (bytes) return std::move(*bytes);
  door.errorTrap.detail = path + " is larger than " + std::string(kLargestDropFileText) +
                          ", more than any BBS writes, so it is no drop file";
  DropFileMissing(door, door.errorTrap.label);
}

std::string DropFileBytes(Door& door, const std::string& dosName, DoorLabel label) {
  FindDropFile(door, dosName, label);
  return BoundedBytes(door, dosName);
}

// A drop file that is one file, read under its row's label. What the reader says of the file
// names it as the sysop wrote it.
template <DropFileParse Parse>
void ReadText(Door& door, const DropFileKindRow& row) {
  std::string bytes = DropFileBytes(door, door.ctx.dropFilePath, row.readLabel);
  DropFileSettings settings{.path = door.ctx.dropFilePath,
                            .now = door.machine.Now(),
                            .name = door.dropFileNamed.asWritten};
  // The reader's record is made on the heap: three records of the caller in one frame would keep
  // pages of stack in memory for the whole visit.
  auto read = std::make_unique<DropFileRead>(Parse(bytes, door.ctx, settings));
  door.ctx = Accepted(std::move(*read));
}

// The drop file is replaced whole through a new file beside it, so its folder must let the door's
// user in even where the file itself is writable.
void WriteTextDropFile(Door& door, DoorLabel label, std::string_view bytes) {
  door.errorTrap.label = label;
  std::string path = door.files.Path(door.ctx.dropFilePath);
  try {
    ReplaceFileContents(path, bytes);
  } catch (const DosError&) {
    std::string folder = FolderKeepingOut(path);
    if (!folder.empty())
      door.errorTrap.advice = "let the door's user write the folder " + folder +
                              ", where the drop file is replaced by a new one; the BBS now has the "
                              "caller's record as it was before the door";
    throw;
  }
}

// The PCBOARD.SYS beside a USERS.SYS is missing or shorter than its record: the sysop is told on
// the local screen, and the door ends without a line in the error log.
[[noreturn]] void ShortPcboardSysNotice(Door& door, const std::string& pcboardSysName) {
  door.machine.LocalBeep();
  door.terminal.ConsoleWrite("Error reading PCBOARD.SYS\r\n");
  door.ReportToSysop("reading the drop file: the " + door.dropFileNamed.asWritten + " that " +
                     door.dropFileNamed.where + " names is read with " +
                     door.files.Path(pcboardSysName) + ", which is missing or shorter than its " +
                     Decimal(static_cast<long long>(kPcboardSysLength)) +
                     " bytes — check that the BBS writes PCBOARD.SYS beside USERS.SYS");
  door.terminal.Delay(4);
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
      door.errorTrap.advice = "set PCBDAT to the path of the BBS's PCBOARD.DAT";
      ThrowDosError(kFileNotFound, "PCBDAT names " + fromEnvironment + " (looked for as " +
                                       pcboardDat + "), which does not exist");
    }
    door.errorTrap.advice =
        "put the BBS's PCBOARD.DAT there, or give its path in the environment variable PCBDAT";
    ThrowDosError(kFileNotFound, "PCBOARD.DAT, which names the users file, is not beside the " +
                                     door.dropFileNamed.asWritten + " that " +
                                     door.dropFileNamed.where + " names (looked for as " +
                                     pcboardDat + ")");
  }
  ctx = Accepted(ParsePcboardDat(BoundedBytes(door, ctx.pcboardDatPath), ctx));
  std::string usersFile = door.files.Path(ctx.usersFilePath);
  if (FileMissing(usersFile)) {
    door.errorTrap.advice = "correct the users file's path in PCBOARD.DAT";
    ThrowDosError(kFileNotFound, pcboardDat + " names the users file " + ctx.usersFilePath +
                                     " (looked for as " + usersFile + "), which does not exist");
  }
  RecordFile users(usersFile, kUsersFileRecordLength, RecordFile::Mode::Read);
  if (ctx.userRecord > users.Count())
    ThrowDosError(kBadRecordNumber,
                  "record " + Decimal(ctx.userRecord) + " is past the end of " + ctx.usersFilePath);
  ctx = ParseUsersFileRecord(users.Read(ctx.userRecord), ctx);
}

// Writes one record into an existing file; the bytes around it stay as they are.
void StoreRecord(Door& door, const std::string& dosName, size_t length, long number,
                 const std::string& image) {
  if (!door.FileExists(dosName))
    ThrowDosError(kFileNotFound, "writing back " + dosName + ", which no longer exists");
  RecordFile file(door.files.Path(dosName), length, RecordFile::Mode::ReadWrite);
  file.Write(number, image);
  file.Close();
}

void WriteUsersFileRecord(Door& door) {
  StoreRecord(door, door.ctx.usersFilePath, kUsersFileRecordLength, door.ctx.userRecord,
              FormatUsersFileRecord(door.ctx));
}

// PCBOARD.SYS, then PCBOARD.DAT beside it (or where PCBDAT says) for the users file, and the
// caller's record there.
void ReadPcboardSys(Door& door, const DropFileKindRow& row) {
  door.ctx.dropFileKind = row.kind;
  ReadText<ParsePcboardSys>(door, row);
  EndUnlessACallIsSetUp(door, door.ctx.dropFilePath);
  ReadUsersFileRecord(door, PcboardDatBesidePcboardSys(door.ctx.dropFilePath));
}

// USERS.SYS is looked for first; the call comes from the PCBOARD.SYS beside it, the dates from the
// users file, and the caller's account from USERS.SYS itself, read last.
void ReadUsersSys(Door& door, const DropFileKindRow& row) {
  DoorContext& ctx = door.ctx;
  ctx.dropFileKind = row.kind;
  FindDropFile(door, ctx.dropFilePath, row.readLabel);
  std::string pcboardSysName = BesideUsersSys(ctx.dropFilePath, "PCBOARD.SYS");
  if (!door.FileExists(pcboardSysName)) ShortPcboardSysNotice(door, pcboardSysName);
  std::string pcboardSys = BoundedBytes(door, pcboardSysName);
  if (pcboardSys.size() < kPcboardSysLength) ShortPcboardSysNotice(door, pcboardSysName);
  LocalDateTime now = door.machine.Now();
  ctx = Accepted(
      ParsePcboardSysBesideUsersSys(pcboardSys, ctx, {.path = pcboardSysName, .now = now}));
  EndUnlessACallIsSetUp(door, pcboardSysName);
  ReadUsersFileRecord(door, BesideUsersSys(ctx.dropFilePath, "PCBOARD.DAT"));
  std::string usersSys = BoundedBytes(door, ctx.dropFilePath);
  ctx = Accepted(ParseUsersSys(
      usersSys, ctx, {.path = ctx.dropFilePath, .now = now, .name = door.dropFileNamed.asWritten}));
}

// The DOOR.SYS beside USERINFO.DAT is read (and refused) under its own label before USERINFO.DAT
// is looked at.
void ReadUserinfoDat(Door& door, const DropFileKindRow& row) {
  DoorContext& ctx = door.ctx;
  std::string doorSysName = UserinfoDoorSysPath(ctx.dropFilePath);
  std::string doorSys = DropFileBytes(door, doorSysName, DoorLabel::kReadDoorSys);
  LocalDateTime now = door.machine.Now();
  ctx = Accepted(ParseDoorSys(doorSys, ctx, {.path = doorSysName, .now = now}));
  std::string userinfo = DropFileBytes(door, ctx.dropFilePath, row.readLabel);
  ctx = Accepted(ParseUserinfoDat(
      userinfo, ctx, {.path = ctx.dropFilePath, .now = now, .name = door.dropFileNamed.asWritten}));
}

// Only the drop file goes back; for USERINFO.DAT, the DOOR.SYS read beside it stays as it was.
template <DropFileFormat Format>
void WriteText(Door& door, const DropFileKindRow& row) {
  WriteTextDropFile(door, row.writeLabel, Format(door.ctx));
}

void WritePcboardSys(Door& door, const DropFileKindRow& row) {
  door.errorTrap.label = row.writeLabel;
  WriteUsersFileRecord(door);
  StoreRecord(door, door.ctx.dropFilePath, kPcboardSysLength, 1, FormatPcboardSys(door.ctx));
}

void WriteUsersSys(Door& door, const DropFileKindRow& row) {
  const DoorContext& ctx = door.ctx;
  door.errorTrap.label = row.writeLabel;
  WriteUsersFileRecord(door);
  StoreRecord(door, BesideUsersSys(ctx.dropFilePath, "PCBOARD.SYS"), kPcboardSysLength, 1,
              FormatPcboardSys(ctx));
  StoreRecord(door, ctx.dropFilePath, UsersSysLength(ctx.usersSysVersion), 1,
              FormatUsersSys(ctx, door.machine.Now()));
}

// There is no drop file to write back: the sysop is told on the local screen.
void NoDropFileNotice(Door& door) {
  door.ErrorNotice("Error writing System File!!");
  door.terminal.Delay(4);
}

// In the order the door lists them to the sysop.
constexpr DropFileKindRow kDropFileKinds[] = {
    {.kind = DropFileKind::PcboardSys,
     .name = "PCBOARD.SYS",
     .readLabel = DoorLabel::kReadPcboardSys,
     .read = ReadPcboardSys,
     .writeLabel = DoorLabel::kWritePcboardSys,
     .write = WritePcboardSys},
    {.kind = DropFileKind::UsersSys,
     .name = "USERS.SYS",
     .readLabel = DoorLabel::kReadUsersSys,
     .read = ReadUsersSys,
     .writeLabel = DoorLabel::kWriteUsersSys,
     .write = WriteUsersSys},
    {.kind = DropFileKind::DoorSys,
     .name = "DOOR.SYS",
     .readLabel = DoorLabel::kReadDoorSys,
     .read = ReadText<ParseDoorSys>,
     .writeLabel = DoorLabel::kWriteDoorSys,
     .write = WriteText<FormatDoorSys>},
    {.kind = DropFileKind::CallinfoBbs,
     .name = "CALLINFO.BBS",
     .readLabel = DoorLabel::kReadCallinfoBbs,
     .read = ReadText<ParseCallinfoBbs>,
     .writeLabel = DoorLabel::kWriteCallinfoBbs,
     .write = WriteText<FormatCallinfoBbs>},
    {.kind = DropFileKind::UserinfoDat,
     .name = "USERINFO.DAT",
     .readLabel = DoorLabel::kReadUserinfoDat,
     .read = ReadUserinfoDat,
     .writeLabel = DoorLabel::kWriteUserinfoDat,
     .write = WriteText<FormatUserinfoDat>},
    {.kind = DropFileKind::DorinfoDef,
     .name = "DORINFOx.DEF",
     .readLabel = DoorLabel::kReadDorinfoDef,
     .read = ReadText<ParseDorinfoDef>,
     .writeLabel = DoorLabel::kWriteDorinfoDef,
     .write = WriteText<FormatDorinfoDef>},
    {.kind = DropFileKind::SfdoorsDat,
     .name = "SFDOORS.DAT",
     .readLabel = DoorLabel::kReadSfdoorsDat,
     .read = ReadText<ParseSfdoorsDat>,
     .writeLabel = DoorLabel::kWriteSfdoorsDat,
     .write = WriteText<FormatSfdoorsDat>},
    {.kind = DropFileKind::GtuserBbs,
     .name = "GTUSER.BBS",
     .readLabel = DoorLabel::kReadGtuserBbs,
     .read = ReadText<ParseGtuserBbs>,
     .fromConfiguration = ApplyGtuserPortAndNode},
    {.kind = DropFileKind::TribbsSys,
     .name = "TRIBBS.SYS",
     .readLabel = DoorLabel::kReadTribbsSys,
     .read = ReadText<ParseTribbsSys>,
     .writeLabel = DoorLabel::kWriteTribbsSys,
     .write = WriteText<FormatTribbsSys>},
    {.kind = DropFileKind::Door32Sys,
     .name = "DOOR32.SYS",
     .readLabel = DoorLabel::kReadDoor32Sys,
     .read = ReadText<ParseDoor32Sys>},
};

}  // namespace

std::span<const DropFileKindRow> DropFileKinds() {
  return kDropFileKinds;
}

const DropFileKindRow* FindDropFileKind(DropFileKind kind) {
  auto row = std::find_if(std::begin(kDropFileKinds), std::end(kDropFileKinds),
                          [kind](const DropFileKindRow& each) { return each.kind == kind; });
  return row == std::end(kDropFileKinds) ? nullptr : row;
}

// Start-up refuses a path that names no kind before it reads; a kind without a row reads nothing.
void Door::ReadDropFile(DropFileKind kind) {
  if (const DropFileKindRow* row = FindDropFileKind(kind)) row->read(*this, *row);
}

void Door::WriteDropFile() {
  const DropFileKindRow* row = FindDropFileKind(ctx.dropFileKind);
  if (row == nullptr) {
    NoDropFileNotice(*this);
    return;
  }
  if (row->write != nullptr) row->write(*this, *row);
}
