#include "dropfile/tribbs_sys.h"

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr size_t kLines = 18;
constexpr size_t kMinutesLine = 7;

}  // namespace

DropFileRead ParseTribbsSys(std::string_view bytes, DoorContext ctx,
                            const DropFileSettings& settings) {
  DropLines in(bytes, kLines);
  if (auto problem = in.CutShort(settings.Named(), kMinutesLine)) return {std::move(ctx), problem};
  in.KeepIn(ctx);
  ctx.dropFileKind = DropFileKind::TribbsSys;
  ctx.userRecord = in.Int16(1);
  ctx.fullName = in.Raw(2);
  size_t blank = ctx.fullName.find(' ');
  if (blank != std::string::npos) ctx.firstName = ctx.fullName.substr(0, blank);
  ctx.password = in.Raw(3);
  ctx.securityLevel = in.Int32(4);
  ctx.expertMode = in.Text(5);
  ctx.ansiDetected = in.YesFlag(6);
  ctx.minutesLeftAtEntry = in.Int16(7);
  ctx.homePhone = in.Raw(8);
  ctx.city = in.Raw(9);
  ctx.birthDate = in.Raw(10);
  ctx.nodeNumber = in.Int16(11);
  ctx.dropFileNode = ctx.nodeNumber;
  ctx.comPort = in.Int16(12);
  ctx.connectSpeed = in.Raw(13);
  if (ctx.connectSpeed == "0") MakeLocal(ctx);
  ctx.portSpeed = in.Raw(14);
  if (ctx.portSpeed == "0") ctx.portSpeed = ctx.connectSpeed;
  // The lines this format passes on go back with their blanks.
  ctx.lineText[15] = in.Raw(15);
  ctx.errorCorrected = in.YesFlag(16);
  ctx.lineText[17] = in.Raw(17);
  ctx.sysopName = in.Text(18);
  blank = ctx.sysopName.find(' ');
  if (blank != std::string::npos) {
    ctx.sysopFirstName = ctx.sysopName.substr(0, blank);
    ctx.sysopLastName = ctx.sysopName.substr(blank + 1);
  }
  ctx.localDisplay = true;
  SetLogonTime(ctx, HhMm(settings.now));
  ctx.timesOn = 1;
  ctx.lastCallDate = "01-01-80";
  return {std::move(ctx), std::nullopt};
}

std::string FormatTribbsSys(const DoorContext& ctx) {
  DropLinesWriter out(ctx);
  out.Number(1, ctx.userRecord);
  out.Line(ctx.fullName);
  out.Line(ctx.password);
  out.Number(4, ctx.securityLevel);
  out.Line(ctx.expertMode);
  out.YesNo(ctx.ansiDetected);
  out.Number(7, ctx.timeLeft);
  out.Line(ctx.homePhone);
  out.Line(ctx.city);
  out.Line(ctx.birthDate);
  out.Number(11, ctx.dropFileNode);
  out.Number(12, ctx.comPort);
  out.Line(ctx.connectSpeed == "LOCAL" ? "0" : ctx.connectSpeed);
  out.Line(ctx.portSpeed == "LOCAL" ? "0" : ctx.portSpeed);
  out.Pass(15);
  out.YesNo(ctx.errorCorrected);
  out.Pass(17);
  out.Line(ctx.sysopName);
  return out.Bytes();
}
