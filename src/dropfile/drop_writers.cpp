// The writers of DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF, SFDOORS.DAT, USERINFO.DAT and TRIBBS.SYS.
// Each recreates the whole file at dropFilePath from the door context, with the lines its reader
// kept in lineText back in their places. The new file replaces the old one only once it is
// complete.
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"

namespace {

// Location labels of the error report, one per writer.
constexpr int16_t kWriteDoorSysLabel = 130;
constexpr int16_t kWriteCallinfoLabel = 135;
constexpr int16_t kWriteDorinfoLabel = 140;
constexpr int16_t kWriteSfdoorsLabel = 145;
constexpr int16_t kWriteUserinfoLabel = 150;
constexpr int16_t kWriteTribbsLabel = 155;

// The value a field of the door's width took from a line's text.
template <typename Field>
Field ParsedAs(std::string_view text) {
  static_assert(std::is_same_v<Field, int16_t> || std::is_same_v<Field, int32_t>);
  if constexpr (std::is_same_v<Field, int16_t>)
    return ToInt16(text);
  else
    return ToInt32(text);
}

class DropWriter {
 public:
  // A file is written with at most maxLines lines; the ones after that are left out.
  DropWriter(int16_t label, size_t maxLines = std::numeric_limits<size_t>::max())
      : file_(PathUnder(label), TextFileWriter::Mode::Replace), linesLeft_(maxLines) {}
  void Line(std::string_view text) {
    if (linesLeft_ == 0) return;
    --linesLeft_;
    file_.WriteLine(text);
  }
  // A number the door did not change goes back in the words the BBS wrote it on line n (a value
  // clamped to the field, a leading zero or sign); a changed one as its decimal.
  template <typename Field>
  void Number(size_t n, Field value) {
    Line(NumberText(n, value));
  }
  // The same with a blank in the sign position when it does not start with "-".
  template <typename Field>
  void SignedNumber(size_t n, Field value) {
    std::string text = NumberText(n, value);
    Line(text.starts_with('-') ? text : " " + text);
  }
  void YesNo(Flag flag) { Line(flag ? "Y" : "N"); }
  void Pass(size_t n) { Line(door.lineText[n]); }
  void Close() { file_.Close(); }

 private:
  // The drop file's path, once the writer's label is set: a failure from here on is logged under
  // the writer's label, not under whatever ran before it.
  static const std::string& PathUnder(int16_t label) {
    errorLabel = label;
    return door.dropFilePath;
  }
  template <typename Field>
  static std::string NumberText(size_t n, Field value) {
    const std::string& read = door.lineText[n];
    return ParsedAs<Field>(read) == value ? read : Decimal(value);
  }

  TextFileWriter file_;
  size_t linesLeft_;
};

}  // namespace

// DOOR.SYS goes back as long as it came, so a short file gets no lines it did not have; every
// file the reader took holds line 19, the caller's minutes left.
void WriteDoorSys() {
  DropWriter out(kWriteDoorSysLabel, static_cast<size_t>(door.dropFileLines));
  out.Line(door.comPortName);
  out.Pass(2);
  out.Number(3, door.parity);
  out.Number(4, door.nodeNumber);
  out.Line(door.portSpeed);
  out.YesNo(door.localDisplay);
  out.YesNo(door.printerOn);
  out.YesNo(door.pageBell);
  out.YesNo(door.callerAlarm);
  out.Line(door.fullName);
  out.Line(door.city);
  out.Line(door.homePhone);
  out.Line(door.dataPhone);
  out.Line(door.password);
  out.Number(15, door.securityLevel);
  out.Number(16, door.timesOn);
  out.Line(door.lastCallDate);
  out.Line(door.secondsLeftText);
  out.Number(19, door.timeLeft);
  out.Line(door.graphicsMode);
  out.Number(21, door.pageLength);
  out.Line(door.expertMode);
  out.Line(door.conferences);
  out.Line(TrimLeft(door.conferenceFrom));
  out.Line(door.expirationDate);
  out.Number(26, door.userRecord);
  out.Line(door.protocol);
  out.Number(28, door.uploads);
  out.Number(29, door.downloads);
  out.Number(30, door.dailyDownloadK);
  out.Number(31, door.dailyDownloadKLimit);
  out.Line(door.birthDate);
  out.Pass(33);
  out.Pass(34);
  out.Pass(35);
  out.Line(door.alias);
  out.Line(door.eventTime);
  out.YesNo(door.errorCorrected);
  out.Pass(39);
  out.Pass(40);
  out.Number(41, door.defaultColor);
  out.Number(42, door.timeCredits);
  out.Line(door.lastScanDate);
  out.Line(door.logonTime);
  out.Line(door.lastCallTime);
  out.Number(46, door.maxDailyFiles);
  out.Number(47, door.filesToday);
  out.Number(48, door.uploadKTotal);
  out.Number(49, door.downloadKTotal);
  out.Line(door.comment);
  out.Number(51, door.doorsOpened);
  out.Number(52, door.messagesLeft);
  out.Close();
}

void WriteCallinfoBbs() {
  DropWriter out(kWriteCallinfoLabel);
  out.Line(door.fullName);
  static constexpr std::string_view kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};
  std::string code = door.connectSpeed;
  for (size_t i = 0; i < std::size(kSpeeds); ++i)
    if (door.connectSpeed == kSpeeds[i]) code = Decimal(static_cast<long long>(i));
  out.Line(code);
  out.Line(door.city);
  out.Number(4, door.securityLevel);
  out.Number(5, door.timeLeft);
  out.Line(door.graphicsMode);
  out.Line(door.password);
  out.Number(8, door.userRecord);
  out.Number(9, door.minutesUsed);
  out.Pass(10);
  out.Pass(11);
  out.Line(door.conferences);
  out.Number(13, door.filesToday);
  out.Number(14, door.dailyDownloadKLimit);
  out.Number(15, door.dailyDownloadK);
  out.Pass(16);
  out.Line(door.homePhone);
  out.Pass(18);
  out.Line(door.expertMode);
  out.Line(door.protocol);
  out.Line(door.lastScanDate);
  out.Number(22, door.timesOn);
  out.Number(23, door.pageLength);
  out.Pass(24);
  out.Number(25, door.uploads);
  out.Number(26, door.downloads);
  out.Pass(27);
  out.Pass(28);
  out.Line(door.comPortName);
  out.Line(door.birthDate);
  out.Line(door.portSpeed);
  out.Pass(32);
  out.Pass(33);
  out.Pass(34);
  out.Number(35, door.nodeNumber);
  out.Pass(36);
  out.Close();
}

void WriteDorinfoDef() {
  DropWriter out(kWriteDorinfoLabel);
  out.Pass(1);
  out.Pass(2);
  out.Pass(3);
  out.Line(door.isLocal == 1 ? "COM0" : door.comPortName);
  out.Pass(5);
  out.Pass(6);
  out.Line(door.firstName);
  out.Line(door.lastName);
  out.Line(door.city);
  out.Line(door.graphicsMode);
  out.SignedNumber(11, door.securityLevel);
  out.SignedNumber(12, door.timeLeft);
  if (!door.lineText[13].empty()) out.Pass(13);
  out.Close();
}

void WriteSfdoorsDat() {
  DropWriter out(kWriteSfdoorsLabel);
  out.Number(1, door.userRecord);
  out.Line(door.fullName);
  out.Line(door.password);
  out.Line(door.firstName);
  out.Line(door.connectSpeed == "LOCAL" ? "0" : door.connectSpeed);
  out.Number(6, door.comPort);
  out.Number(7, door.timeLeft);
  for (size_t n : {8, 9, 10}) out.Pass(n);
  out.Number(11, door.securityLevel);
  out.Number(12, door.uploads);
  out.Number(13, door.downloads);
  out.Number(14, door.minutesAllowed);
  for (size_t n : {15, 16, 17, 18, 19, 20}) out.Pass(n);
  out.Line(door.errorCorrected ? "TRUE" : "FALSE");
  out.Pass(22);
  out.Pass(23);
  out.Number(24, door.nodeNumber);
  out.Pass(25);
  out.Number(26, door.filesToday);
  out.Number(27, door.dailyDownloadKLimit);
  out.Number(28, door.dailyDownloadK);
  out.Number(29, door.uploadKTotal);
  out.Number(30, door.downloadKTotal);
  out.Line(door.homePhone);
  out.Line(door.city);
  if (!door.lineText[33].empty()) out.Pass(33);
  out.Close();
}

// Only USERINFO.DAT goes back; the DOOR.SYS read beside it stays as it was.
void WriteUserinfoDat() {
  DropWriter out(kWriteUserinfoLabel);
  out.Line(door.fullName);
  out.Line(door.connectSpeed);
  out.Pass(3);
  out.Pass(39);
  out.YesNo(door.errorCorrected);
  out.Pass(6);
  out.Pass(7);
  out.Number(8, door.timeLeft);
  out.Pass(9);
  out.Number(10, door.lastConference);
  for (size_t n : {11, 12, 13, 14}) out.Pass(n);
  out.Line(door.alias);
  for (size_t n : {16, 17, 18}) out.Pass(n);
  out.Line(Trim(door.lastScanDate));
  out.Close();
}

void WriteTribbsSys() {
  DropWriter out(kWriteTribbsLabel);
  out.Number(1, door.userRecord);
  out.Line(door.fullName);
  out.Line(door.password);
  out.Number(4, door.securityLevel);
  out.Line(door.expertMode);
  out.YesNo(door.ansiDetected);
  out.Number(7, door.timeLeft);
  out.Line(door.homePhone);
  out.Line(door.city);
  out.Line(door.birthDate);
  out.Number(11, door.nodeNumber);
  out.Number(12, door.comPort);
  out.Line(door.connectSpeed == "LOCAL" ? "0" : door.connectSpeed);
  out.Line(door.portSpeed == "LOCAL" ? "0" : door.portSpeed);
  out.Pass(15);
  out.YesNo(door.errorCorrected);
  out.Pass(17);
  out.Line(door.sysopName);
  out.Close();
}
