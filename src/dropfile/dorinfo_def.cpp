#include "dropfile/dorinfo_def.h"

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr size_t kLines = 13;
constexpr size_t kMinutesLine = 12;

}  // namespace

DropFileRead ParseDorinfoDef(std::string_view bytes, DoorContext ctx,
                             const DropFileSettings& settings) {
  DropLines in(bytes, kLines);
  if (auto problem = in.CutShort(settings.Named(), kMinutesLine)) return {std::move(ctx), problem};
  in.KeepIn(ctx);
  // The two numbers the door may change go back blanks and all when it did not change them.
  for (size_t n : {11, 12}) ctx.lineText[n] = std::string(in.Raw(n));
  ctx.dropFileKind = DropFileKind::DorinfoDef;
  // "19200 BAUD,N,8,1" gives its first word; a bare "57600" is the speed itself.
  std::string speed = in.Text(5);
  ctx.connectSpeed = speed.substr(0, speed.find(' '));
  ctx.firstName = in.Text(7);
  ctx.lastName = in.Text(8);
  // A one-word handle comes with an empty last name; it is the whole name, with no blank after it.
  ctx.fullName = ctx.lastName.empty() ? ctx.firstName : ctx.firstName + " " + ctx.lastName;
  ctx.city = in.Text(9);
  ctx.graphicsMode = in.Text(10);
  ctx.useColor = ctx.graphicsMode != "0";
  ctx.securityLevel = in.Int32(11);
  ctx.minutesLeftAtEntry = in.Int16(12);
  TakePort(ctx, in.Text(4));
  // The node is the digit of DORINFOn.DEF.
  double node = LeadingNumber(Mid(Right(settings.path, 12), 8, 1));
  ctx.nodeNumber = node >= 1 ? ClampInt16(node) : int16_t{1};
  ctx.portSpeed = ctx.connectSpeed;
  ctx.localDisplay = true;
  SetLogonTime(ctx, HhMm(settings.now));
  ctx.timesOn = 1;
  ctx.lastCallDate = "01-01-80";
  return {std::move(ctx), std::nullopt};
}

std::string FormatDorinfoDef(const DoorContext& ctx) {
  DropLinesWriter out(ctx);
  out.Pass(1);
  out.Pass(2);
  out.Pass(3);
  out.Line(ctx.isLocal ? "COM0" : ctx.comPortName);
  out.Pass(5);
  out.Pass(6);
  out.Line(ctx.firstName);
  out.Line(ctx.lastName);
  out.Line(ctx.city);
  out.Line(ctx.graphicsMode);
  out.SignedNumber(11, ctx.securityLevel);
  out.SignedNumber(12, ctx.timeLeft);
  if (!ctx.lineText[13].empty()) out.Pass(13);
  return out.Bytes();
}
