// The writers of DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF, SFDOORS.DAT, USERINFO.DAT and TRIBBS.SYS.
// Each recreates the whole file at dropFilePath from the door context, with the lines its reader
// kept in passLine / passNumber back in their places. The new file replaces the old one only once
// it is complete.
#include <iterator>
#include <string>
#include <string_view>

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

class DropWriter {
 public:
  explicit DropWriter(int16_t label) : file_(PathUnder(label), TextFileWriter::Mode::Replace) {}
  void Line(std::string_view text) { file_.WriteLine(text); }
  void Number(long long value) { file_.WriteLine(Decimal(value)); }
  void YesNo(Flag flag) { file_.WriteLine(flag ? "Y" : "N"); }
  void Pass(size_t n) { file_.WriteLine(door.passLine[n]); }
  void PassNumber(size_t n) { Number(door.passNumber[n]); }
  void Close() { file_.Close(); }

 private:
  // The drop file's path, once the writer's label is set: a failure from here on is logged under
  // the writer's label, not under whatever ran before it.
  static const std::string& PathUnder(int16_t label) {
    errorLabel = label;
    return door.dropFilePath;
  }

  TextFileWriter file_;
};

// A decimal with a blank in the sign position when not negative.
std::string SignedDecimal(long long value) {
  return (value < 0 ? "" : " ") + Decimal(value);
}

}  // namespace

void WriteDoorSys() {
  DropWriter out(kWriteDoorSysLabel);
  out.Line(door.comPortName);
  out.Pass(2);
  out.Number(door.parity);
  out.Number(door.nodeNumber);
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
  out.Number(door.securityLevel);
  out.Number(door.timesOn);
  out.Line(door.lastCallDate);
  out.Line(door.secondsLeftText);
  out.Number(door.timeLeft);
  out.Line(door.graphicsMode);
  out.Number(door.pageLength);
  out.Line(door.expertMode);
  out.Line(door.conferences);
  out.Line(TrimLeft(door.conferenceFrom));
  out.Line(door.expirationDate);
  out.Number(door.userRecord);
  out.Line(door.protocol);
  out.Number(door.uploads);
  out.Number(door.downloads);
  out.Number(door.dailyDownloadK);
  out.Number(door.dailyDownloadKLimit);
  out.Line(door.birthDate);
  // A file that came without its directory lines goes back in the same short form.
  if (door.passLine[33].empty()) return out.Close();
  out.Pass(33);
  if (door.passLine[34].empty()) return out.Close();
  out.Pass(34);
  out.Pass(35);
  out.Line(door.alias);
  out.Line(door.eventTime);
  out.YesNo(door.errorCorrected);
  out.Pass(39);
  out.Pass(40);
  out.Number(door.defaultColor);
  out.Number(door.timeCredits);
  out.Line(door.lastScanDate);
  out.Line(door.logonTime);
  out.Line(door.lastCallTime);
  out.Number(door.maxDailyFiles);
  out.Number(door.filesToday);
  out.Number(door.uploadKTotal);
  out.Number(door.downloadKTotal);
  out.Line(door.comment);
  out.Number(door.doorsOpened);
  out.Number(door.messagesLeft);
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
  out.Number(door.securityLevel);
  out.Number(door.timeLeft);
  out.Line(door.graphicsMode);
  out.Line(door.password);
  out.Number(door.userRecord);
  out.Number(door.minutesUsed);
  out.Pass(10);
  out.Pass(11);
  out.Line(door.conferences);
  out.Number(door.filesToday);
  out.Number(door.dailyDownloadKLimit);
  out.Number(door.dailyDownloadK);
  out.PassNumber(16);
  out.Line(door.homePhone);
  out.Pass(18);
  out.Line(door.expertMode);
  out.Line(door.protocol);
  out.Line(door.lastScanDate);
  out.Number(door.timesOn);
  out.Number(door.pageLength);
  out.Pass(24);
  out.Number(door.uploads);
  out.Number(door.downloads);
  out.Pass(27);
  out.Pass(28);
  out.Line(door.comPortName);
  out.Line(door.birthDate);
  out.Line(door.portSpeed);
  out.Pass(32);
  out.Pass(33);
  out.Pass(34);
  out.Number(door.nodeNumber);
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
  out.Line(SignedDecimal(door.securityLevel));
  out.Line(SignedDecimal(door.timeLeft));
  if (!door.passLine[13].empty()) out.Pass(13);
  out.Close();
}

void WriteSfdoorsDat() {
  DropWriter out(kWriteSfdoorsLabel);
  out.Number(door.userRecord);
  out.Line(door.fullName);
  out.Line(door.password);
  out.Line(door.firstName);
  out.Line(door.connectSpeed == "LOCAL" ? "0" : door.connectSpeed);
  out.Number(door.comPort);
  out.Number(door.timeLeft);
  out.PassNumber(8);
  out.Pass(9);
  out.Pass(10);
  out.Number(door.securityLevel);
  out.Number(door.uploads);
  out.Number(door.downloads);
  out.Number(door.minutesAllowed);
  out.PassNumber(15);
  out.PassNumber(16);
  for (size_t n : {17, 18, 19, 20}) out.Pass(n);
  out.Line(door.errorCorrected ? "TRUE" : "FALSE");
  out.Pass(22);
  out.Pass(23);
  out.Number(door.nodeNumber);
  out.PassNumber(25);
  out.Number(door.filesToday);
  out.Number(door.dailyDownloadKLimit);
  out.Number(door.dailyDownloadK);
  out.Number(door.uploadKTotal);
  out.Number(door.downloadKTotal);
  out.Line(door.homePhone);
  out.Line(door.city);
  if (!door.passLine[33].empty()) out.Pass(33);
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
  out.Number(door.timeLeft);
  out.Pass(9);
  out.Number(door.lastConference);
  out.PassNumber(11);
  out.Pass(12);
  out.PassNumber(13);
  out.Pass(14);
  out.Line(door.alias);
  out.Pass(16);
  out.PassNumber(17);
  out.PassNumber(18);
  out.Line(Trim(door.lastScanDate));
  out.Close();
}

void WriteTribbsSys() {
  DropWriter out(kWriteTribbsLabel);
  out.Number(door.userRecord);
  out.Line(door.fullName);
  out.Line(door.password);
  out.Number(door.securityLevel);
  out.Line(door.expertMode);
  out.YesNo(door.ansiDetected);
  out.Number(door.timeLeft);
  out.Line(door.homePhone);
  out.Line(door.city);
  out.Line(door.birthDate);
  out.Number(door.nodeNumber);
  out.Number(door.comPort);
  out.Line(door.connectSpeed == "LOCAL" ? "0" : door.connectSpeed);
  out.Line(door.portSpeed == "LOCAL" ? "0" : door.portSpeed);
  out.Pass(15);
  out.YesNo(door.errorCorrected);
  out.Pass(17);
  out.Line(door.sysopName);
  out.Close();
}
