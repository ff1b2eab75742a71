#include "dropfile/pcboard.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/text_helpers.h"
#include "core/text_lines.h"
#include "dropfile/call_fields.h"

namespace {

constexpr size_t kUsersSysShortLength = 258;
constexpr size_t kUsersSysAliasLength = 285;
constexpr int16_t kAliasVersion = 1500;
constexpr size_t kPcboardDatLines = 119;
constexpr size_t kUsersFileLine = 29;

// Reading fields of a record image.
std::string Text(std::string_view image, size_t offset, size_t size) {
  return std::string(image.substr(offset, size));
}
std::string Trimmed(std::string_view image, size_t offset, size_t size) {
  return Trim(Text(image, offset, size));
}
// A zero-terminated text: every zero byte becomes a blank, then the blanks are trimmed.
std::string CText(std::string_view image, size_t offset, size_t size) {
  std::string text = Text(image, offset, size);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return Trim(text);
}
uint8_t ByteAt(std::string_view image, size_t offset) {
  return static_cast<uint8_t>(image[offset]);
}
int16_t Int16At(std::string_view image, size_t offset) {
  return static_cast<int16_t>(ByteAt(image, offset) | ByteAt(image, offset + 1) << 8);
}
int32_t Int32At(std::string_view image, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(ByteAt(image, offset + i)) << 8 * i;
  return static_cast<int32_t>(value);
}
// "-1" is true, " 0" false.
bool Flag2At(std::string_view image, size_t offset) {
  return ToInt16(Text(image, offset, 2)) != 0;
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
void PutFlag2(std::string& image, size_t offset, bool flag) {
  PutText(image, offset, 2, flag ? "-1" : " 0");
}
// A 32-bit count the door keeps in 16 bits: a count that did not change keeps the bytes the BBS
// wrote, so a count too large for the door's field is never cut.
void PutCount(std::string& image, size_t offset, int16_t value) {
  if (ClampInt16(Int32At(image, offset)) != value) PutInt32(image, offset, value);
}

// An image of exactly the record's length, whatever the record held: missing bytes read as zeros,
// as they do past the end of a record file.
std::string Image(std::string_view bytes, size_t length) {
  std::string image(bytes.substr(0, length));
  image.resize(length, '\0');
  return image;
}

// The refusal of a file shorter than its record.
DropFileProblem CutShort(const std::string& path, size_t size, size_t length) {
  return DropFileProblem{kInputPastEnd, path + " has " + Decimal(static_cast<long long>(size)) +
                                            " bytes; its record is " +
                                            Decimal(static_cast<long long>(length)) +
                                            " bytes long"};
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
  constexpr int kMonthOffset[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  long long year = std::llround(LeadingNumber(Mid(yymmdd, 1, 2)));
  long long month = std::llround(LeadingNumber(Mid(yymmdd, 3, 2)));
  long long day = std::llround(LeadingNumber(Mid(yymmdd, 5, 2)));
  long long days =
      year * 36525 / 100 + day + (month >= 1 && month <= 12 ? kMonthOffset[month - 1] : 0);
  return static_cast<uint16_t>(days);
}

DropFileRead TakePcboardSys(std::string_view bytes, DoorContext ctx,
                            const DropFileSettings& settings, DropFileKind kind) {
  if (bytes.size() < kPcboardSysLength)
    return {std::move(ctx), CutShort(settings.Named(), bytes.size(), kPcboardSysLength)};
  ctx.dropFileKind = kind;
  ctx.pcboardSysImage = Image(bytes, kPcboardSysLength);
  const std::string& sys = ctx.pcboardSysImage;
  ctx.localDisplay = Flag2At(sys, 0);
  ctx.printerOn = Flag2At(sys, 2);
  ctx.pageBell = Flag2At(sys, 4);
  ctx.callerAlarm = Flag2At(sys, 6);
  ctx.pcbSysopFlag = Trimmed(sys, 8, 1);
  ctx.errorCorrected = Flag2At(sys, 9);
  bool graphics = sys[11] == 'Y';
  ctx.graphicsMode = graphics ? "Y" : "N";
  ctx.useColor = graphics;
  ctx.nodeChatFlag = Text(sys, 12, 1);
  ctx.portSpeed = Trimmed(sys, 13, 5);
  ctx.connectSpeed = Upper(Trimmed(sys, 18, 5));
  ctx.userRecord = Int16At(sys, 23);
  ctx.firstName = Trimmed(sys, 25, 15);
  ctx.logonMinute = Int16At(sys, 52);
  ctx.logonTime = Text(sys, 56, 5);
  ctx.minutesAllowed = Int16At(sys, 61);
  ctx.downloadBytesAllowed = Int16At(sys, 63) * 1024;
  ctx.conferenceFrom = Text(sys, 65, 1);
  ctx.minutesLeftAtEntry = Int16At(sys, 109);
  ctx.nodeNumber = ByteAt(sys, 111);
  ctx.comPort = ClampInt16(LeadingNumber(Text(sys, 125, 1)));
  if (kind == DropFileKind::PcboardSys) {
    ctx.password = Trimmed(sys, 40, 12);
    ctx.minutesUsed = Int16At(sys, 54);
    ctx.languageExt = Text(sys, 80, 4);
    ctx.fullName = Trimmed(sys, 84, 25);
  }
  return {std::move(ctx), std::nullopt};
}

}  // namespace

size_t UsersSysLength(int16_t version) {
  return version >= kAliasVersion ? kUsersSysAliasLength : kUsersSysShortLength;
}

std::string PcboardDatBesidePcboardSys(std::string_view pcboardSysPath) {
  pcboardSysPath.remove_suffix(std::min<size_t>(pcboardSysPath.size(), 3));
  return std::string(pcboardSysPath) + "DAT";
}

std::string BesideUsersSys(std::string_view usersSysPath, std::string_view name) {
  usersSysPath.remove_suffix(std::min<size_t>(usersSysPath.size(), 9));
  return std::string(usersSysPath) + std::string(name);
}

DropFileRead ParsePcboardSys(std::string_view bytes, DoorContext ctx,
                             const DropFileSettings& settings) {
  return TakePcboardSys(bytes, std::move(ctx), settings, DropFileKind::PcboardSys);
}

DropFileRead ParsePcboardSysBesideUsersSys(std::string_view bytes, DoorContext ctx,
                                           const DropFileSettings& settings) {
  return TakePcboardSys(bytes, std::move(ctx), settings, DropFileKind::UsersSys);
}

DropFileRead ParsePcboardDat(std::string_view bytes, DoorContext ctx) {
  std::vector<std::string> lines = SplitTextLines(bytes, kPcboardDatLines);
  if (lines.size() < kPcboardDatLines)
    return {std::move(ctx),
            DropFileProblem{kInputPastEnd, "reading a line past the end of a text file"}};
  ctx.usersFilePath = Trim(lines[kUsersFileLine - 1]);
  return {std::move(ctx), std::nullopt};
}

DoorContext ParseUsersFileRecord(std::string_view record, DoorContext ctx) {
  ctx.usersFileImage = Image(record, kUsersFileRecordLength);
  const std::string& user = ctx.usersFileImage;
  if (ctx.dropFileKind == DropFileKind::PcboardSys) {
    ctx.city = Trimmed(user, 25, 24);
    ctx.dataPhone = Trimmed(user, 61, 13);
    ctx.homePhone = Trimmed(user, 74, 13);
    ctx.expertMode = Text(user, 98, 1);
    ctx.protocol = Text(user, 99, 1);
    ctx.securityLevel = ByteAt(user, 107);
    ctx.timesOn = Int16At(user, 108);
    ctx.pageLength = ByteAt(user, 110);
    ctx.uploads = Int16At(user, 111);
    ctx.downloads = Int16At(user, 113);
    ctx.comment = Text(user, 123, 30);
    ctx.minutesToday = Int16At(user, 183);
  }
  ctx.lastCallDate = DateFromYymmdd(Text(user, 87, 6));
  ctx.lastScanDate = Text(user, 101, 6);
  ctx.expirationDate = Text(user, 185, 6);
  return ctx;
}

DropFileRead ParseUsersSys(std::string_view bytes, DoorContext ctx,
                           const DropFileSettings& settings) {
  if (bytes.size() < kUsersSysShortLength)
    return {std::move(ctx), CutShort(settings.Named(), bytes.size(), kUsersSysShortLength)};
  size_t length = UsersSysLength(Int16At(bytes, 0));
  if (bytes.size() < length)
    return {std::move(ctx), CutShort(settings.Named(), bytes.size(), length)};
  ctx.usersSysImage = Image(bytes, length);
  const std::string& users = ctx.usersSysImage;
  ctx.usersSysVersion = Int16At(users, 0);
  ctx.fullName = CText(users, 40, 26);
  ctx.city = CText(users, 66, 25);
  ctx.password = CText(users, 91, 13);
  ctx.dataPhone = CText(users, 104, 14);
  ctx.homePhone = CText(users, 118, 14);
  ctx.expertMode = ByteAt(users, 140) == 1 ? "Y" : "N";
  ctx.protocol = Text(users, 141, 1);
  ctx.securityLevel = Int16At(users, 145);
  ctx.timesOn = Int16At(users, 147);
  ctx.pageLength = ByteAt(users, 149);
  ctx.uploads = Int16At(users, 150);
  ctx.downloads = Int16At(users, 152);
  ctx.dailyDownloadBytes = Int32At(users, 154);
  ctx.comment = CText(users, 158, 31);
  ctx.minutesToday = Int16At(users, 220);
  ctx.lastConference = Int16At(users, 226);
  ctx.totalDownloadBytes = Int32At(users, 228);
  ctx.totalUploadBytes = Int32At(users, 232);
  ctx.deleteFlag = ByteAt(users, 236);
  ctx.messagesRead = ClampInt16(Int32At(users, 250));
  ctx.messagesLeft = ClampInt16(Int32At(users, 254));
  ctx.alias.clear();
  if (users.size() >= kUsersSysAliasLength && Text(users, 258, 1) != "0")
    ctx.alias = CText(users, 259, 26);
  return {std::move(ctx), std::nullopt};
}

std::string FormatPcboardSys(const DoorContext& ctx) {
  std::string sys = Image(ctx.pcboardSysImage, kPcboardSysLength);
  PutFlag2(sys, 0, ctx.localDisplay);
  PutFlag2(sys, 2, ctx.printerOn);
  PutFlag2(sys, 4, ctx.pageBell);
  PutFlag2(sys, 6, ctx.callerAlarm);
  PutText(sys, 8, 1, ctx.pcbSysopFlag);
  PutText(sys, 11, 1, ctx.graphicsMode);
  PutText(sys, 12, 1, ctx.nodeChatFlag);
  PutInt16(sys, 54, ctx.minutesUsed);
  PutInt16(sys, 63, ctx.downloadBytesAllowed / 1024);
  if (ctx.dropFileKind == DropFileKind::PcboardSys) PutText(sys, 80, 4, Trim(ctx.languageExt));
  PutInt16(sys, 109, ctx.timeLeft);
  return sys;
}

std::string FormatUsersFileRecord(const DoorContext& ctx) {
  std::string user = Image(ctx.usersFileImage, kUsersFileRecordLength);
  PutText(user, 25, 24, ctx.city);
  PutText(user, 61, 13, ctx.dataPhone);
  PutText(user, 74, 13, ctx.homePhone);
  PutText(user, 87, 6, YymmddFromDate(ctx.lastCallDate));
  PutText(user, 98, 1, ctx.expertMode);
  PutText(user, 99, 1, ctx.protocol);
  PutText(user, 101, 6, ctx.lastScanDate);
  PutByte(user, 107, ctx.securityLevel);
  PutInt16(user, 108, ctx.timesOn);
  PutByte(user, 110, ctx.pageLength);
  PutInt16(user, 111, ctx.uploads);
  PutInt16(user, 113, ctx.downloads);
  PutText(user, 123, 30, ctx.comment);
  PutText(user, 185, 6, ctx.expirationDate);
  return user;
}

std::string FormatUsersSys(const DoorContext& ctx, const LocalDateTime& now) {
  std::string users = Image(ctx.usersSysImage, UsersSysLength(ctx.usersSysVersion));
  users[39] = 1;  // marks the record as updated
  PutText(users, 134, 6, HhMm(now));
  PutText(users, 141, 1, ctx.protocol);
  PutInt16(users, 145, ctx.securityLevel);
  PutByte(users, 149, ctx.pageLength);
  PutInt16(users, 150, ctx.uploads);
  PutInt16(users, 152, ctx.downloads);
  PutInt32(users, 154, ctx.dailyDownloadBytes);
  PutInt16(users, 220, ctx.timeAdjust + ctx.minutesToday);
  PutWord(users, 222, DayNumber(ctx.expirationDate));
  PutInt16(users, 226, ctx.lastConference);
  PutInt32(users, 228, ctx.totalDownloadBytes);
  PutInt32(users, 232, ctx.totalUploadBytes);
  PutByte(users, 236, ctx.deleteFlag);
  PutCount(users, 250, ctx.messagesRead);
  PutCount(users, 254, ctx.messagesLeft);
  if (users.size() >= kUsersSysAliasLength) PutText(users, 259, 26, ctx.alias);
  return users;
}
