// The PCBoard drop files: the 128-byte PCBOARD.SYS record, the USERS.SYS record (258 bytes, or 285
// from version 1500), PCBOARD.DAT (for the users file's path) and the caller's 400-byte record in
// the PCBoard users file. The readers keep each record image; the writers store their fields
// into those images and write them back in place, so every byte the door does not interpret goes
// back exactly as it was read.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "platform/ansi_console.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "screen/error_trap.h"
#include "screen/machine_services.h"

namespace {

constexpr size_t kPcboardSysLength = 128;
constexpr size_t kUsersFileLength = 400;
constexpr size_t kUsersSysLength = 258;
constexpr size_t kUsersSysAliasLength = 285;
constexpr int16_t kAliasVersion = 1500;
constexpr int kPcboardDatLines = 119;
constexpr int kUsersFileLine = 29;

// Location labels of the error report.
constexpr int16_t kReadPcboardLabel = 50;
constexpr int16_t kWritePcboardLabel = 55;
constexpr int16_t kReadUsersSysLabel = 60;
constexpr int16_t kWriteUsersSysLabel = 65;

// Characters from (1-based) start, as many as there are.
std::string Mid(std::string_view text, size_t start, size_t count) {
  if (start < 1 || start > text.size()) return "";
  return std::string(text.substr(start - 1, count));
}

std::string Right(std::string_view text, size_t count) {
  return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

// Reading fields of a record image.
std::string Text(const std::string& image, size_t offset, size_t size) {
  return image.substr(offset, size);
}
std::string Trimmed(const std::string& image, size_t offset, size_t size) {
  return Trim(Text(image, offset, size));
}
// A zero-terminated text: every zero byte becomes a blank, then the blanks are trimmed.
std::string CText(const std::string& image, size_t offset, size_t size) {
  std::string text = Text(image, offset, size);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return Trim(text);
}
uint8_t ByteAt(const std::string& image, size_t offset) {
  return static_cast<uint8_t>(image[offset]);
}
int16_t Int16At(const std::string& image, size_t offset) {
  return static_cast<int16_t>(ByteAt(image, offset) | ByteAt(image, offset + 1) << 8);
}
int32_t Int32At(const std::string& image, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(ByteAt(image, offset + i)) << 8 * i;
  return static_cast<int32_t>(value);
}
// "-1" is true, " 0" false.
Flag Flag2At(const std::string& image, size_t offset) {
  return ToInt16(Text(image, offset, 2)) != 0 ? kTrue : kFalse;
}

// Storing fields into a record image.
void PutText(std::string& image, size_t offset, size_t size, std::string_view text) {
  image.replace(offset, size, PadRight(text, size));
}
void PutByte(std::string& image, size_t offset, int32_t value) {
  image[offset] = static_cast<char>(value < 0 ? 0 : value > 255 ? 255 : value);
}
void PutInt32(std::string& image, size_t offset, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) image[offset + i] = static_cast<char>(bits >> 8 * i & 0xFF);
}
void PutWord(std::string& image, size_t offset, uint16_t bits) {
  image[offset] = static_cast<char>(bits & 0xFF);
  image[offset + 1] = static_cast<char>(bits >> 8);
}
void PutInt16(std::string& image, size_t offset, int32_t value) {
  PutWord(image, offset, static_cast<uint16_t>(ClampInt16(value)));
}
void PutFlag2(std::string& image, size_t offset, Flag flag) {
  PutText(image, offset, 2, flag == kFalse ? " 0" : "-1");
}
// A 32-bit count the door keeps in 16 bits: a count that did not change keeps the bytes the BBS
// wrote, so a count too large for the door's field is never cut.
void PutCount(std::string& image, size_t offset, int16_t value) {
  if (ClampInt16(Int32At(image, offset)) != value) PutInt32(image, offset, value);
}

// YYMMDD as MM-DD-YY, and back.
std::string DateFromYymmdd(std::string_view yymmdd) {
  return Mid(yymmdd, 3, 2) + "-" + Mid(yymmdd, 5, 2) + "-" + Mid(yymmdd, 1, 2);
}
std::string YymmddFromDate(std::string_view date) {
  return Right(date, 2) + Mid(date, 1, 2) + Mid(date, 4, 2);
}

// The day number of a YYMMDD date (of the 1900s): whole days of 365.25 per year since 1900 plus
// the days of the year, without a leap-year correction. A month outside 1-12 adds nothing. The
// number is kept in 16 bits, as the BBS reads it (921221 is day 33958).
uint16_t DayNumber(std::string_view yymmdd) {
  static constexpr int kMonthOffset[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  long long year = std::llround(LeadingNumber(Mid(yymmdd, 1, 2)));
  long long month = std::llround(LeadingNumber(Mid(yymmdd, 3, 2)));
  long long day = std::llround(LeadingNumber(Mid(yymmdd, 5, 2)));
  long long days =
      year * 36525 / 100 + day + (month >= 1 && month <= 12 ? kMonthOffset[month - 1] : 0);
  return static_cast<uint16_t>(days);
}

std::string CurrentHhMm() {
  LocalDateTime now = TheMachine().Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

// A start-up that cannot serve the caller ends with the exit code of a fatal end.
[[noreturn]] void EndStartup() {
  throw ProcessEnd{kFatalExitCode};
}

[[noreturn]] void ShortPcboardSysNotice() {
  TheMachine().LocalBeep();
  ConsoleWrite("Error reading PCBOARD.SYS\r\n");
  Delay(4);
  EndStartup();
}

// The one record of PCBOARD.SYS or USERS.SYS. A file shorter than its record is cut short: its
// missing bytes would read as zeros (no minutes, level 0) and go back to the BBS as if they were
// the caller's, so it is refused.
std::string LoadWholeRecord(const std::string& path, size_t length) {
  int64_t size = DosFileLength(path);
  if (size < static_cast<int64_t>(length))
    ThrowDosError(62, path + " has " + Decimal(size) + " bytes; its record is " +
                          Decimal(static_cast<long long>(length)) + " bytes long");
  RecordFile file(path, length, RecordFile::Mode::Read);
  return file.Read(1);
}

// Writes one record into an existing file; the bytes around it stay as they are.
void StoreRecord(const std::string& path, size_t length, long number, const std::string& image) {
  if (!FileExists(path)) ThrowDosError(53, "writing back " + path + ", which no longer exists");
  RecordFile file(path, length, RecordFile::Mode::ReadWrite);
  file.Write(number, image);
  file.Close();
}

// The directory part of a path ending in USERS.SYS.
std::string UsersSysDirectory() {
  return door.dropFilePath.substr(0, door.dropFilePath.size() - 9);
}

void TakePcboardSysFields(const std::string& sys, bool pcboardKind) {
  door.localDisplay = Flag2At(sys, 0);
  door.printerOn = Flag2At(sys, 2);
  door.pageBell = Flag2At(sys, 4);
  door.callerAlarm = Flag2At(sys, 6);
  door.pcbSysopFlag = Trimmed(sys, 8, 1);
  door.errorCorrected = Flag2At(sys, 9);
  bool graphics = sys[11] == 'Y';
  door.graphicsMode = graphics ? "Y" : "N";
  door.useColor = graphics ? kTrue : kFalse;
  door.nodeChatFlag = Text(sys, 12, 1);
  door.portSpeed = Trimmed(sys, 13, 5);
  door.connectSpeed = Upper(Trimmed(sys, 18, 5));
  door.userRecord = Int16At(sys, 23);
  door.firstName = Trimmed(sys, 25, 15);
  door.logonMinute = Int16At(sys, 52);
  door.logonTime = Text(sys, 56, 5);
  door.minutesAllowed = Int16At(sys, 61);
  door.downloadBytesAllowed = Int16At(sys, 63) * 1024;
  door.conferenceFrom = Text(sys, 65, 1);
  door.minutesLeftAtEntry = Int16At(sys, 109);
  door.nodeNumber = ByteAt(sys, 111);
  door.comPort = ClampInt16(LeadingNumber(Text(sys, 125, 1)));
  if (pcboardKind) {
    door.password = Trimmed(sys, 40, 12);
    door.minutesUsed = Int16At(sys, 54);
    door.languageExt = Text(sys, 80, 4);
    door.fullName = Trimmed(sys, 84, 25);
  }
}

void StorePcboardSysFields(std::string& sys, bool pcboardKind) {
  PutFlag2(sys, 0, door.localDisplay);
  PutFlag2(sys, 2, door.printerOn);
  PutFlag2(sys, 4, door.pageBell);
  PutFlag2(sys, 6, door.callerAlarm);
  PutText(sys, 8, 1, door.pcbSysopFlag);
  PutText(sys, 11, 1, door.graphicsMode);
  PutText(sys, 12, 1, door.nodeChatFlag);
  PutInt16(sys, 54, door.minutesUsed);
  PutInt16(sys, 63, door.downloadBytesAllowed / 1024);
  if (pcboardKind) PutText(sys, 80, 4, Trim(door.languageExt));
  PutInt16(sys, 109, door.timeLeft);
}

void TakeUsersFileDates(const std::string& record) {
  door.lastCallDate = DateFromYymmdd(Text(record, 87, 6));
  door.lastScanDate = Text(record, 101, 6);
  door.expirationDate = Text(record, 185, 6);
}

void TakeUsersFileFields(const std::string& record) {
  door.city = Trimmed(record, 25, 24);
  door.dataPhone = Trimmed(record, 61, 13);
  door.homePhone = Trimmed(record, 74, 13);
  door.expertMode = Text(record, 98, 1);
  door.protocol = Text(record, 99, 1);
  door.securityLevel = ByteAt(record, 107);
  door.timesOn = Int16At(record, 108);
  door.pageLength = ByteAt(record, 110);
  door.uploads = Int16At(record, 111);
  door.downloads = Int16At(record, 113);
  door.comment = Text(record, 123, 30);
  door.minutesToday = Int16At(record, 183);
  TakeUsersFileDates(record);
}

void StoreUsersFileFields(std::string& record) {
  PutText(record, 25, 24, door.city);
  PutText(record, 61, 13, door.dataPhone);
  PutText(record, 74, 13, door.homePhone);
  PutText(record, 87, 6, YymmddFromDate(door.lastCallDate));
  PutText(record, 98, 1, door.expertMode);
  PutText(record, 99, 1, door.protocol);
  PutText(record, 101, 6, door.lastScanDate);
  PutByte(record, 107, door.securityLevel);
  PutInt16(record, 108, door.timesOn);
  PutByte(record, 110, door.pageLength);
  PutInt16(record, 111, door.uploads);
  PutInt16(record, 113, door.downloads);
  PutText(record, 123, 30, door.comment);
  PutText(record, 185, 6, door.expirationDate);
}

void TakeUsersSysFields(const std::string& users) {
  door.usersSysVersion = Int16At(users, 0);
  door.fullName = CText(users, 40, 26);
  door.city = CText(users, 66, 25);
  door.password = CText(users, 91, 13);
  door.dataPhone = CText(users, 104, 14);
  door.homePhone = CText(users, 118, 14);
  door.expertMode = ByteAt(users, 140) == 1 ? "Y" : "N";
  door.protocol = Text(users, 141, 1);
  door.securityLevel = Int16At(users, 145);
  door.timesOn = Int16At(users, 147);
  door.pageLength = ByteAt(users, 149);
  door.uploads = Int16At(users, 150);
  door.downloads = Int16At(users, 152);
  door.dailyDownloadBytes = Int32At(users, 154);
  door.comment = CText(users, 158, 31);
  door.minutesToday = Int16At(users, 220);
  door.lastConference = Int16At(users, 226);
  door.totalDownloadBytes = Int32At(users, 228);
  door.totalUploadBytes = Int32At(users, 232);
  door.deleteFlag = ByteAt(users, 236);
  door.messagesRead = ClampInt16(Int32At(users, 250));
  door.messagesLeft = ClampInt16(Int32At(users, 254));
  door.alias.clear();
  if (users.size() >= kUsersSysAliasLength && Text(users, 258, 1) != "0")
    door.alias = CText(users, 259, 26);
}

void StoreUsersSysFields(std::string& users) {
  users[39] = 1;  // marks the record as updated
  PutText(users, 134, 6, CurrentHhMm());
  PutText(users, 141, 1, door.protocol);
  PutInt16(users, 145, door.securityLevel);
  PutByte(users, 149, door.pageLength);
  PutInt16(users, 150, door.uploads);
  PutInt16(users, 152, door.downloads);
  PutInt32(users, 154, door.dailyDownloadBytes);
  PutInt16(users, 220, door.timeAdjust + door.minutesToday);
  PutWord(users, 222, DayNumber(door.expirationDate));
  PutInt16(users, 226, door.lastConference);
  PutInt32(users, 228, door.totalDownloadBytes);
  PutInt32(users, 232, door.totalUploadBytes);
  PutByte(users, 236, door.deleteFlag);
  PutCount(users, 250, door.messagesRead);
  PutCount(users, 254, door.messagesLeft);
  if (users.size() >= kUsersSysAliasLength) PutText(users, 259, 26, door.alias);
}

// PCBOARD.DAT: from the environment variable PCBDAT, else the given path; line 29 names the users
// file. Fewer than 119 lines is a read error.
void ReadPcboardDat(const std::string& besideDropFile) {
  std::string fromEnvironment = TheMachine().GetEnv("PCBDAT");
  door.pcboardDatPath = fromEnvironment.empty() ? besideDropFile : fromEnvironment;
  TextFileReader dat(door.pcboardDatPath);
  for (int line = 1; line <= kPcboardDatLines; ++line) {
    std::string text = dat.ReadLine();
    if (line == kUsersFileLine) door.usersFilePath = Trim(text);
  }
}

// The caller's record of the users file. A record number past the end names no user: reading it
// would hand back an empty record and writing it would add one to the BBS's file.
std::string LoadUsersFileRecord() {
  RecordFile users(door.usersFilePath, kUsersFileLength, RecordFile::Mode::Read);
  if (door.userRecord > users.Count())
    ThrowDosError(
        63, "record " + Decimal(door.userRecord) + " is past the end of " + door.usersFilePath);
  return users.Read(door.userRecord);
}

void WriteUsersFileRecord() {
  StoreUsersFileFields(door.usersFileImage);
  StoreRecord(door.usersFilePath, kUsersFileLength, door.userRecord, door.usersFileImage);
}

size_t UsersSysLength() {
  return door.usersSysVersion >= kAliasVersion ? kUsersSysAliasLength : kUsersSysLength;
}

}  // namespace

void ReadPcboardSys() {
  errorLabel = kReadPcboardLabel;
  door.dropFileKind = DropFileKind::PcboardSys;
  if (!FileExists(door.dropFilePath)) DropFileMissing(kReadPcboardLabel);
  door.pcboardSysImage = LoadWholeRecord(door.dropFilePath, kPcboardSysLength);
  TakePcboardSysFields(door.pcboardSysImage, true);
  // An empty connect speed means the BBS did not set up the call: nothing is shown or written.
  if (door.connectSpeed.empty()) EndStartup();
  ReadPcboardDat(door.dropFilePath.substr(0, door.dropFilePath.size() - 3) + "DAT");
  door.usersFileImage = LoadUsersFileRecord();
  TakeUsersFileFields(door.usersFileImage);
}

void ReadUsersSys() {
  errorLabel = kReadUsersSysLabel;
  door.dropFileKind = DropFileKind::UsersSys;
  if (!FileExists(door.dropFilePath)) DropFileMissing(kReadUsersSysLabel);
  std::string pcboardSys = UsersSysDirectory() + "PCBOARD.SYS";
  if (!FileExists(pcboardSys) ||
      DosFileLength(pcboardSys) < static_cast<int64_t>(kPcboardSysLength))
    ShortPcboardSysNotice();
  door.pcboardSysImage = LoadWholeRecord(pcboardSys, kPcboardSysLength);
  TakePcboardSysFields(door.pcboardSysImage, false);
  if (door.connectSpeed.empty()) EndStartup();
  ReadPcboardDat(UsersSysDirectory() + "PCBOARD.DAT");
  door.usersFileImage = LoadUsersFileRecord();
  TakeUsersFileDates(door.usersFileImage);

  std::string users = LoadWholeRecord(door.dropFilePath, kUsersSysLength);
  if (Int16At(users, 0) >= kAliasVersion)
    users = LoadWholeRecord(door.dropFilePath, kUsersSysAliasLength);
  door.usersSysImage = users;
  TakeUsersSysFields(door.usersSysImage);
}

void WritePcboardSys() {
  errorLabel = kWritePcboardLabel;
  WriteUsersFileRecord();
  StorePcboardSysFields(door.pcboardSysImage, true);
  StoreRecord(door.dropFilePath, kPcboardSysLength, 1, door.pcboardSysImage);
}

void WriteUsersSys() {
  errorLabel = kWriteUsersSysLabel;
  WriteUsersFileRecord();
  StorePcboardSysFields(door.pcboardSysImage, false);
  StoreRecord(UsersSysDirectory() + "PCBOARD.SYS", kPcboardSysLength, 1, door.pcboardSysImage);
  StoreUsersSysFields(door.usersSysImage);
  StoreRecord(door.dropFilePath, UsersSysLength(), 1, door.usersSysImage);
}
