// The readers of DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF, SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS and
// TRIBBS.SYS. Each fills the door context from its file; the text of every line stays in
// lineText under its line number, for the writer to put back.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "screen/machine_services.h"

namespace {

// Location labels of the error report, by format.
constexpr int16_t kCallinfoLabel = 20;
constexpr int16_t kDoorSysLabel = 30;
constexpr int16_t kDorinfoLabel = 40;
constexpr int16_t kGtuserLabel = 45;
constexpr int16_t kTribbsLabel = 73;
constexpr int16_t kUserinfoLabel = 75;
constexpr int16_t kSfdoorsLabel = 120;

// Characters from (1-based) start, as many as there are.
std::string Mid(std::string_view text, size_t start, size_t count = std::string_view::npos) {
  if (start < 1 || start > text.size()) return "";
  return std::string(text.substr(start - 1, count));
}

std::string Right(std::string_view text, size_t count) {
  return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

// "1 line", "3 lines".
std::string LineCount(size_t count) {
  return Decimal(static_cast<long long>(count)) + (count == 1 ? " line" : " lines");
}

// The lines of a drop file, numbered from 1; lines past the end read as empty. Each line's trimmed
// text is kept in lineText for the writer. A file that ends before the line with the caller's
// minutes left is cut short or garbled: it is refused before anything is taken from it, so that it
// is never written back as if it were whole.
class DropLines {
 public:
  DropLines(int16_t label, size_t maxLines, size_t minutesLine) {
    errorLabel = label;
    if (!FileExists(door.dropFilePath)) DropFileMissing(label);
    lines_ = ReadTextLines(door.dropFilePath, maxLines);
    if (lines_.size() < minutesLine)
      ThrowDosError(62, door.dropFilePath + " has " + LineCount(lines_.size()) +
                            "; the caller's minutes left are on line " +
                            Decimal(static_cast<long long>(minutesLine)));
    for (size_t n = 1; n <= maxLines; ++n) door.lineText[n] = Text(n);
    door.dropFileLines = static_cast<int16_t>(lines_.size());
  }
  const std::string& Raw(size_t n) const {
    static const std::string empty;
    return n >= 1 && n <= lines_.size() ? lines_[n - 1] : empty;
  }
  std::string Text(size_t n) const { return Trim(Raw(n)); }
  int16_t Int16(size_t n) const { return ToInt16(Raw(n)); }
  int32_t Int32(size_t n) const { return ToInt32(Raw(n)); }
  Flag YesFlag(size_t n) const { return Text(n) == "Y" ? kTrue : kFalse; }
  Flag TrueFlag(size_t n) const { return Upper(Text(n)) == "TRUE" ? kTrue : kFalse; }

 private:
  std::vector<std::string> lines_;
};

// Minute of day of an HH:MM text: hours from its first two characters, minutes from its last two.
// A 12-hour time ("01:15 PM", "12:05 am") counts from midnight as its marker says.
int16_t MinuteOfDay(std::string_view text) {
  std::string hhmm(text);
  std::string marker = Upper(Right(hhmm, 2));
  bool am = marker == "AM";
  bool pm = marker == "PM";
  if (am || pm) hhmm = TrimRight(hhmm.substr(0, hhmm.size() - 2));
  double hours = LeadingNumber(Mid(hhmm, 1, 2));
  if (am && hours == 12) hours = 0;
  if (pm && hours < 12) hours += 12;
  return ClampInt16(hours * 60 + LeadingNumber(Right(hhmm, 2)));
}

std::string CurrentHhMm() {
  LocalDateTime now = TheMachine().Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

void SetLogonTime(std::string_view hhmm) {
  door.logonTime = std::string(hhmm);
  door.logonMinute = MinuteOfDay(hhmm);
}

void MakeLocal() {
  door.connectSpeed = "LOCAL";
  door.isLocal = 1;
}

bool StartsWithDigit(std::string_view text) {
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// The number a port text names: "COM2" and "COM2:" (the number after the first three characters)
// and a bare "2" all give 2. Nothing when the text holds no number (empty, "COM:", garbage).
std::optional<int16_t> PortNumber(std::string_view text) {
  std::string number = StartsWithDigit(text) ? std::string(text) : TrimLeft(Mid(text, 4));
  if (!StartsWithDigit(number)) return std::nullopt;
  return ClampInt16(LeadingNumber(number));
}

// Takes the port line, which goes back to the BBS as it was read. Only port 0 ("0", "COM0",
// "COM0:") says the call is local. Any other text leaves it remote: with "/FD" the caller is on
// standard I/O whatever the port says; on a serial line it names the COM port to open, and a port
// the machine does not have fails when start-up opens it.
void TakePort(std::string_view text) {
  door.comPortName = std::string(text);
  std::optional<int16_t> port = PortNumber(text);
  door.comPort = port.value_or(0);
  if (port == 0) MakeLocal();
}

}  // namespace

void ReadDoorSys() {
  DropLines in(kDoorSysLabel, 52, 19);
  door.dropFileKind = DropFileKind::DoorSys;
  door.connectSpeed = in.Text(2);
  TakePort(in.Text(1));
  door.parity = in.Int16(3);
  door.nodeNumber = in.Int16(4);
  door.portSpeed = in.Text(5);
  door.localDisplay = in.YesFlag(6);
  door.printerOn = in.YesFlag(7);
  door.pageBell = in.YesFlag(8);
  door.callerAlarm = in.YesFlag(9);
  door.fullName = in.Text(10);
  door.city = in.Text(11);
  door.homePhone = in.Text(12);
  door.dataPhone = in.Text(13);
  door.password = in.Text(14);
  door.securityLevel = in.Int32(15);
  door.timesOn = in.Int16(16);
  std::string lastCall = in.Text(17);
  door.lastCallDate = Mid(lastCall, 1, 2) + "-" + Mid(lastCall, 4, 2) + "-" + Right(lastCall, 2);
  door.secondsLeftText = in.Text(18);
  door.minutesLeftAtEntry = in.Int16(19);
  door.graphicsMode = Upper(in.Text(20));
  door.useColor = door.graphicsMode == "GR" || door.graphicsMode == "RIP" ? kTrue : kFalse;
  door.pageLength = in.Int16(21);
  door.expertMode = in.Text(22);
  door.conferences = in.Text(23);
  door.conferenceFrom = in.Text(24);
  door.expirationDate = in.Text(25);
  door.userRecord = in.Int16(26);
  door.protocol = in.Text(27);
  door.uploads = in.Int32(28);
  door.downloads = in.Int32(29);
  door.dailyDownloadK = in.Int32(30);
  door.dailyDownloadKLimit = in.Int32(31);
  door.birthDate = in.Text(32);
  door.alias = in.Text(36);
  door.eventTime = in.Text(37);
  door.errorCorrected = in.YesFlag(38);
  door.defaultColor = in.Int16(41);
  door.timeCredits = in.Int16(42);
  door.lastScanDate = in.Text(43);
  std::string logon = in.Text(44);
  SetLogonTime(logon.empty() ? CurrentHhMm() : logon);
  door.lastCallTime = in.Text(45);
  door.maxDailyFiles = in.Int16(46);
  door.filesToday = in.Int32(47);
  door.uploadKTotal = in.Int32(48);
  door.downloadKTotal = in.Int32(49);
  door.comment = in.Text(50);
  door.doorsOpened = in.Int16(51);
  door.messagesLeft = in.Int16(52);
}

void ReadCallinfoBbs() {
  DropLines in(kCallinfoLabel, 36, 5);
  door.dropFileKind = DropFileKind::CallinfoBbs;
  door.localDisplay = kTrue;
  door.fullName = in.Text(1);
  std::string code = in.Text(2);
  static constexpr std::string_view kSpeeds[] = {"2400", "300", "1200", "9600", "19200"};
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '4') {
    door.connectSpeed = std::string(kSpeeds[code[0] - '0']);
  } else if (code == "5") {
    MakeLocal();
  } else {
    door.connectSpeed = code;
  }
  door.city = in.Text(3);
  door.securityLevel = in.Int32(4);
  door.minutesLeftAtEntry = in.Int16(5);
  door.graphicsMode = in.Text(6);
  door.useColor = door.graphicsMode == "COLOR" ? kTrue : kFalse;
  door.password = in.Text(7);
  door.userRecord = in.Int16(8);
  door.minutesUsed = in.Int16(9);
  SetLogonTime(Trim(Mid(in.Text(11), 1, 5)));
  door.conferences = in.Text(12);
  door.filesToday = in.Int32(13);
  door.dailyDownloadKLimit = in.Int32(14);
  door.dailyDownloadK = in.Int32(15);
  door.homePhone = in.Text(17);
  door.lastCallDate = Mid(in.Text(18), 1, 8);
  std::replace(door.lastCallDate.begin(), door.lastCallDate.end(), '/', '-');
  door.expertMode = in.Text(19);
  door.protocol = in.Text(20);
  door.lastScanDate = in.Text(21);
  door.timesOn = in.Int16(22);
  door.pageLength = in.Int16(23);
  door.uploads = in.Int32(25);
  door.downloads = in.Int32(26);
  if (Upper(in.Text(28)) == "LOCAL") MakeLocal();
  TakePort(in.Text(29));
  door.birthDate = in.Text(30);
  door.nodeNumber = 1;
  if (!in.Text(31).empty()) door.portSpeed = in.Text(31);
  if (in.Text(33).find("MNP") != std::string::npos) door.errorCorrected = kTrue;
  if (!in.Text(35).empty()) door.nodeNumber = std::max<int16_t>(in.Int16(35), 1);
}

void ReadDorinfoDef() {
  DropLines in(kDorinfoLabel, 13, 12);
  door.dropFileKind = DropFileKind::DorinfoDef;
  // "19200 BAUD,N,8,1" gives its first word; a bare "57600" is the speed itself.
  std::string speed = in.Text(5);
  door.connectSpeed = speed.substr(0, speed.find(' '));
  door.firstName = in.Text(7);
  door.lastName = in.Text(8);
  // A one-word handle comes with an empty last name; it is the whole name, with no blank after it.
  door.fullName = door.lastName.empty() ? door.firstName : door.firstName + " " + door.lastName;
  door.city = in.Text(9);
  door.graphicsMode = in.Text(10);
  door.useColor = door.graphicsMode == "0" ? kFalse : kTrue;
  door.securityLevel = in.Int32(11);
  door.minutesLeftAtEntry = in.Int16(12);
  TakePort(in.Text(4));
  // The node is the digit of DORINFOn.DEF.
  double node = LeadingNumber(Mid(Right(door.dropFilePath, 12), 8, 1));
  door.nodeNumber = node >= 1 ? ClampInt16(node) : int16_t{1};
  door.portSpeed = door.connectSpeed;
  door.localDisplay = kTrue;
  SetLogonTime(CurrentHhMm());
  door.timesOn = 1;
  door.lastCallDate = "01-01-80";
}

void ReadSfdoorsDat() {
  DropLines in(kSfdoorsLabel, 33, 7);
  door.dropFileKind = DropFileKind::SfdoorsDat;
  LocalDateTime now = TheMachine().Now();
  door.localDisplay = kTrue;
  door.lastCallDate =
      TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
  SetLogonTime(CurrentHhMm());
  door.timesOn = 1;
  door.userRecord = in.Int16(1);
  door.fullName = in.Text(2);
  door.password = in.Text(3);
  door.firstName = in.Text(4);
  if (LeadingNumber(in.Text(5)) != 0)
    door.connectSpeed = in.Text(5);
  else
    MakeLocal();
  door.comPort = in.Int16(6);
  door.minutesLeftAtEntry = in.Int16(7);
  if (in.TrueFlag(10)) {
    door.ansiDetected = kTrue;
    door.useColor = kTrue;
  }
  door.securityLevel = in.Int32(11);
  door.uploads = in.Int32(12);
  door.downloads = in.Int32(13);
  door.minutesAllowed = in.Int16(14);
  // Logon as seconds after midnight; shown as hours and minutes without leading zeros.
  int32_t seconds = in.Int32(15);
  door.logonTime = Decimal(seconds / 3600) + ":" + Decimal(seconds % 3600 / 60);
  door.errorCorrected = in.TrueFlag(21);
  door.nodeNumber = in.Int16(24);
  door.filesToday = in.Int32(26);
  door.dailyDownloadKLimit = in.Int32(27);
  door.dailyDownloadK = in.Int32(28);
  door.uploadKTotal = in.Int32(29);
  door.downloadKTotal = in.Int32(30);
  door.homePhone = in.Text(31);
  door.city = in.Text(32);
}

// USERINFO.DAT comes with a DOOR.SYS in the same directory: that one is read first, then
// USERINFO.DAT overrides what it holds.
void ReadUserinfoDat() {
  std::string userinfoPath = door.dropFilePath;
  size_t directoryLength = userinfoPath.size() - std::min<size_t>(userinfoPath.size(), 12);
  door.dropFilePath = userinfoPath.substr(0, directoryLength) + "DOOR.SYS";
  ReadDoorSys();
  door.dropFilePath = userinfoPath;
  DropLines in(kUserinfoLabel, 19, 8);
  door.dropFileKind = DropFileKind::UserinfoDat;
  door.fullName = in.Text(1);
  door.connectSpeed = in.Text(2);
  door.lineText[39] = in.Text(4);  // the ANSI-supported text of DOOR.SYS line 39
  door.errorCorrected = in.YesFlag(5);
  SetLogonTime(Trim(Mid(in.Text(6), 1, 5)));
  door.minutesLeftAtEntry = in.Int16(8);
  door.lastConference = in.Int16(10);
  door.alias = in.Text(15);
  door.lastScanDate = in.Text(19);
}

// GTUSER.BBS is one line of blank-separated fields: a security letter, first and last name, an
// unused field, the speed, the terminal, the last call date, two minute counts and the logon time.
void ReadGtuserBbs() {
  DropLines in(kGtuserLabel, 1, 0);  // the line itself is checked below
  door.dropFileKind = DropFileKind::GtuserBbs;
  std::string line = in.Text(1);
  if (line.empty()) ThrowDosError(62, "GTUSER.BBS is empty");

  // Positions (0-based) of the nine separating blanks; the seventh is looked for from two
  // characters after the sixth.
  size_t blank[10] = {};
  size_t from = 0;
  for (int i = 1; i <= 9; ++i) {
    blank[i] = line.find(' ', from);
    if (blank[i] == std::string::npos) ThrowDosError(62, "GTUSER.BBS has fewer than nine fields");
    from = blank[i] + (i == 6 ? 2 : 1);
  }
  auto field = [&](int i) { return Trim(line.substr(blank[i] + 1, blank[i + 1] - blank[i] - 1)); };

  unsigned char level = static_cast<unsigned char>(line[0]);
  if (level >= 'a' && level <= 'z')
    door.securityLevel = 'z' - level + 1;
  else if (level >= 'A' && level <= 'Z')
    door.securityLevel = 'Z' - level + 27;
  else if (level >= '0' && level <= '9')
    door.securityLevel = '9' - level + 53;
  else
    door.securityLevel = 63;

  door.firstName = field(1);
  door.lastName = field(2);
  if (door.lastName == ";") door.lastName = " ";
  door.fullName = door.firstName + " " + door.lastName;
  std::string speed = field(4);
  size_t comma = speed.find(',');
  if (comma != std::string::npos) {
    door.portSpeed = speed.substr(0, comma);
    door.connectSpeed = speed.substr(comma + 1);
  } else {
    door.connectSpeed = speed;
  }
  if (speed.find("LOCAL") != std::string::npos) MakeLocal();
  if (field(5) == "ANSI") door.useColor = kTrue;
  door.lastCallDate = field(6);
  double allowed = std::min(LeadingNumber(field(7)), LeadingNumber(field(8)));
  SetLogonTime(Right(line, 5));
  LocalDateTime now = TheMachine().Now();
  int sinceLogon = now.hour * 60 + now.minute - door.logonMinute;
  if (sinceLogon < 0) sinceLogon += 1440;  // logged on before midnight
  door.minutesLeftAtEntry = ClampInt16(allowed - sinceLogon);
  door.localDisplay = kTrue;
}

void ReadTribbsSys() {
  DropLines in(kTribbsLabel, 18, 7);
  door.dropFileKind = DropFileKind::TribbsSys;
  door.userRecord = in.Int16(1);
  door.fullName = in.Raw(2);
  size_t blank = door.fullName.find(' ');
  if (blank != std::string::npos) door.firstName = door.fullName.substr(0, blank);
  door.password = in.Raw(3);
  door.securityLevel = in.Int32(4);
  door.expertMode = in.Text(5);
  door.ansiDetected = in.YesFlag(6);
  door.minutesLeftAtEntry = in.Int16(7);
  door.homePhone = in.Raw(8);
  door.city = in.Raw(9);
  door.birthDate = in.Raw(10);
  door.nodeNumber = in.Int16(11);
  door.comPort = in.Int16(12);
  door.connectSpeed = in.Raw(13);
  if (door.connectSpeed == "0") MakeLocal();
  door.portSpeed = in.Raw(14);
  if (door.portSpeed == "0") door.portSpeed = door.connectSpeed;
  door.lineText[15] = in.Raw(15);  // this format keeps the blanks of the lines it passes on
  door.errorCorrected = in.YesFlag(16);
  door.lineText[17] = in.Raw(17);
  door.sysopName = in.Text(18);
  blank = door.sysopName.find(' ');
  if (blank != std::string::npos) {
    door.sysopFirstName = door.sysopName.substr(0, blank);
    door.sysopLastName = door.sysopName.substr(blank + 1);
  }
  door.localDisplay = kTrue;
  SetLogonTime(CurrentHhMm());
  door.timesOn = 1;
  door.lastCallDate = "01-01-80";
}
