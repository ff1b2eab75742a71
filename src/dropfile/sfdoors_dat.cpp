#include "dropfile/sfdoors_dat.h"

#include <initializer_list>

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr size_t kLines = 33;
constexpr size_t kMinutesLine = 7;

}  // namespace

DropFileRead ParseSfdoorsDat(std::string_view bytes, DoorContext ctx,
                             const DropFileSettings& settings) {
  DropLines in(bytes, kLines);
  if (auto problem = in.CutShort(settings.Named(), kMinutesLine)) return {std::move(ctx), problem};
  in.KeepIn(ctx);
  ctx.dropFileKind = DropFileKind::SfdoorsDat;
  const LocalDateTime& now = settings.now;
  ctx.localDisplay = true;
  ctx.lastCallDate =
      TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
  SetLogonTime(ctx, HhMm(now));
  ctx.timesOn = 1;
  ctx.userRecord = in.Int16(1);
  ctx.fullName = in.Text(2);
  ctx.password = in.Text(3);
  ctx.firstName = in.Text(4);
  if (LeadingNumber(in.Text(5)) != 0)
    ctx.connectSpeed = in.Text(5);
  else
    MakeLocal(ctx);
  ctx.comPort = in.Int16(6);
  ctx.minutesLeftAtEntry = in.Int16(7);
  if (in.TrueFlag(10)) {
    ctx.ansiDetected = true;
    ctx.useColor = true;
  }
  ctx.securityLevel = in.Int32(11);
  ctx.uploads = in.Int32(12);
  ctx.downloads = in.Int32(13);
  ctx.minutesAllowed = in.Int16(14);
  // Logon as seconds after midnight; shown as hours and minutes without leading zeros.
  int32_t seconds = in.Int32(15);
  ctx.logonTime = Decimal(seconds / 3600) + ":" + Decimal(seconds % 3600 / 60);
  ctx.errorCorrected = in.TrueFlag(21);
  ctx.nodeNumber = in.Int16(24);
  ctx.dropFileNode = ctx.nodeNumber;
  ctx.filesToday = in.Int32(26);
  ctx.dailyDownloadKLimit = in.Int32(27);
  ctx.dailyDownloadK = in.Int32(28);
  ctx.uploadKTotal = in.Int32(29);
  ctx.downloadKTotal = in.Int32(30);
  ctx.homePhone = in.Text(31);
  ctx.city = in.Text(32);
  return {std::move(ctx), std::nullopt};
}

std::string FormatSfdoorsDat(const DoorContext& ctx) {
  DropLinesWriter out(ctx);
  out.Number(1, ctx.userRecord);
  out.Line(ctx.fullName);
  out.Line(ctx.password);
  out.Line(ctx.firstName);
  out.Line(ctx.connectSpeed == "LOCAL" ? "0" : ctx.connectSpeed);
  out.Number(6, ctx.comPort);
  out.Number(7, ctx.timeLeft);
  for (size_t n : {8, 9, 10}) out.Pass(n);
  out.Number(11, ctx.securityLevel);
  out.Number(12, ctx.uploads);
  out.Number(13, ctx.downloads);
  out.Number(14, ctx.minutesAllowed);
  for (size_t n : {15, 16, 17, 18, 19, 20}) out.Pass(n);
  out.Line(ctx.errorCorrected ? "TRUE" : "FALSE");
  out.Pass(22);
  out.Pass(23);
  out.Number(24, ctx.dropFileNode);
  out.Pass(25);
  out.Number(26, ctx.filesToday);
  out.Number(27, ctx.dailyDownloadKLimit);
  out.Number(28, ctx.dailyDownloadK);
  out.Number(29, ctx.uploadKTotal);
  out.Number(30, ctx.downloadKTotal);
  out.Line(ctx.homePhone);
  out.Line(ctx.city);
  if (!ctx.lineText[33].empty()) out.Pass(33);
  return out.Bytes();
}
