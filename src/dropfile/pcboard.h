// The PCBoard drop files: the 128-byte PCBOARD.SYS record, the USERS.SYS record (258 bytes, or 285
// from version 1500), PCBOARD.DAT (for the users file's path) and the caller's 400-byte record in
// the PCBoard users file. Reading keeps each record image in the record; writing stores the door's
// fields into those images, so every byte the door does not interpret goes back exactly as it was
// read. The files are read in steps, each needing what the one before found: PCBOARD.SYS gives the
// caller's record number, PCBOARD.DAT the users file, and the users file the caller's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/local_date_time.h"
#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

constexpr size_t kPcboardSysLength = 128;
constexpr size_t kUsersFileRecordLength = 400;

// USERS.SYS's record length for its version (the first two bytes of the file).
size_t UsersSysLength(int16_t version);

// Where the files that go with a drop file lie: PCBOARD.DAT beside PCBOARD.SYS (the path with
// "DAT" for its last three characters), and a file in the directory of a USERS.SYS.
std::string PcboardDatBesidePcboardSys(std::string_view pcboardSysPath);
std::string BesideUsersSys(std::string_view usersSysPath, std::string_view name);

// PCBOARD.SYS (its first record) for the PcboardSys kind: the call, and the caller's name and
// password. A file shorter than its record is refused: its missing bytes would read as zeros (no
// minutes, level 0) and go back to the BBS as if they were the caller's.
DropFileRead ParsePcboardSys(std::string_view bytes, DoorContext ctx,
                             const DropFileSettings& settings);
// The PCBOARD.SYS beside a USERS.SYS: the call only; the caller's account comes from USERS.SYS.
DropFileRead ParsePcboardSysBesideUsersSys(std::string_view bytes, DoorContext ctx,
                                           const DropFileSettings& settings);

// PCBOARD.DAT: its line 29 names the users file (usersFilePath). A file of fewer than 119 lines
// is refused.
DropFileRead ParsePcboardDat(std::string_view bytes, DoorContext ctx);

// The caller's record of the users file (kUsersFileRecordLength bytes; missing bytes count as
// zeros): the account for the PcboardSys kind, only the three dates otherwise (UsersSys).
DoorContext ParseUsersFileRecord(std::string_view record, DoorContext ctx);

// USERS.SYS (its first record): the caller's account. A file shorter than its version's record is
// refused.
DropFileRead ParseUsersSys(std::string_view bytes, DoorContext ctx,
                           const DropFileSettings& settings);

// The record images as they go back, with the door's fields stored: PCBOARD.SYS (for either
// kind), the caller's users-file record, and USERS.SYS (which also records the time of leaving).
std::string FormatPcboardSys(const DoorContext& ctx);
std::string FormatUsersFileRecord(const DoorContext& ctx);
std::string FormatUsersSys(const DoorContext& ctx, const LocalDateTime& now);
