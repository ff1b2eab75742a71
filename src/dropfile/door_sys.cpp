#include "dropfile/door_sys.h"

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr size_t kLines = 52;
constexpr size_t kMinutesLine = 19;

}  // namespace

DropFileRead ParseDoorSys(std::string_view bytes, DoorContext ctx,
                          const DropFileSettings& settings) {
  DropLines in(bytes, kLines);
  if (auto problem = in.CutShort(settings.Named(), kMinutesLine)) return {std::move(ctx), problem};
  in.KeepIn(ctx);
  ctx.dropFileKind = DropFileKind::DoorSys;
  ctx.connectSpeed = in.Text(2);
  TakePort(ctx, in.Text(1));
  ctx.parity = in.Int16(3);
  ctx.nodeNumber = in.Int16(4);
  ctx.dropFileNode = ctx.nodeNumber;
  ctx.portSpeed = in.Text(5);
  ctx.localDisplay = in.YesFlag(6);
  ctx.printerOn = in.YesFlag(7);
  ctx.pageBell = in.YesFlag(8);
  ctx.callerAlarm = in.YesFlag(9);
  ctx.fullName = in.Text(10);
  ctx.city = in.Text(11);
  ctx.homePhone = in.Text(12);
  ctx.dataPhone = in.Text(13);
  ctx.password = in.Text(14);
  ctx.securityLevel = in.Int32(15);
  ctx.timesOn = in.Int16(16);
  std::string lastCall = in.Text(17);
  ctx.lastCallDate = Mid(lastCall, 1, 2) + "-" + Mid(lastCall, 4, 2) + "-" + Right(lastCall, 2);
  ctx.secondsLeftText = in.Text(18);
  ctx.minutesLeftAtEntry = in.Int16(19);
  ctx.graphicsMode = Upper(in.Text(20));
  ctx.useColor = ctx.graphicsMode == "GR" || ctx.graphicsMode == "RIP";
  ctx.pageLength = in.Int16(21);
  ctx.expertMode = in.Text(22);
  ctx.conferences = in.Text(23);
  ctx.conferenceFrom = in.Text(24);
  ctx.expirationDate = in.Text(25);
  ctx.userRecord = in.Int16(26);
  ctx.protocol = in.Text(27);
  ctx.uploads = in.Int32(28);
  ctx.downloads = in.Int32(29);
  ctx.dailyDownloadK = in.Int32(30);
  ctx.dailyDownloadKLimit = in.Int32(31);
  ctx.birthDate = in.Text(32);
  ctx.alias = in.Text(36);
  ctx.eventTime = in.Text(37);
  ctx.errorCorrected = in.YesFlag(38);
  ctx.defaultColor = in.Int16(41);
  ctx.timeCredits = in.Int16(42);
  ctx.lastScanDate = in.Text(43);
  std::string logon = in.Text(44);
  SetLogonTime(ctx, logon.empty() ? HhMm(settings.now) : logon);
  ctx.lastCallTime = in.Text(45);
  ctx.maxDailyFiles = in.Int16(46);
  ctx.filesToday = in.Int32(47);
  ctx.uploadKTotal = in.Int32(48);
  ctx.downloadKTotal = in.Int32(49);
  ctx.comment = in.Text(50);
  ctx.doorsOpened = in.Int16(51);
  ctx.messagesLeft = in.Int16(52);
  return {std::move(ctx), std::nullopt};
}

std::string FormatDoorSys(const DoorContext& ctx) {
  DropLinesWriter out(ctx, static_cast<size_t>(ctx.dropFileLines));
  out.Line(ctx.comPortName);
  out.Pass(2);
  out.Number(3, ctx.parity);
  out.Number(4, ctx.dropFileNode);
  out.Line(ctx.portSpeed);
  out.YesNo(ctx.localDisplay);
  out.YesNo(ctx.printerOn);
  out.YesNo(ctx.pageBell);
  out.YesNo(ctx.callerAlarm);
  out.Line(ctx.fullName);
  out.Line(ctx.city);
  out.Line(ctx.homePhone);
  out.Line(ctx.dataPhone);
  out.Line(ctx.password);
  out.Number(15, ctx.securityLevel);
  out.Number(16, ctx.timesOn);
  out.Line(ctx.lastCallDate);
  out.Line(ctx.secondsLeftText);
  out.Number(19, ctx.timeLeft);
  out.Line(ctx.graphicsMode);
  out.Number(21, ctx.pageLength);
  out.Line(ctx.expertMode);
  out.Line(ctx.conferences);
  out.Line(TrimLeft(ctx.conferenceFrom));
  out.Line(ctx.expirationDate);
  out.Number(26, ctx.userRecord);
  out.Line(ctx.protocol);
  out.Number(28, ctx.uploads);
  out.Number(29, ctx.downloads);
  out.Number(30, ctx.dailyDownloadK);
  out.Number(31, ctx.dailyDownloadKLimit);
  out.Line(ctx.birthDate);
  out.Pass(33);
  out.Pass(34);
  out.Pass(35);
  out.Line(ctx.alias);
  out.Line(ctx.eventTime);
  out.YesNo(ctx.errorCorrected);
  out.Pass(39);
  out.Pass(40);
  out.Number(41, ctx.defaultColor);
  out.Number(42, ctx.timeCredits);
  out.Line(ctx.lastScanDate);
  out.Line(ctx.logonTime);
  out.Line(ctx.lastCallTime);
  out.Number(46, ctx.maxDailyFiles);
  out.Number(47, ctx.filesToday);
  out.Number(48, ctx.uploadKTotal);
  out.Number(49, ctx.downloadKTotal);
  out.Line(ctx.comment);
  out.Number(51, ctx.doorsOpened);
  out.Number(52, ctx.messagesLeft);
  return out.Bytes();
}
