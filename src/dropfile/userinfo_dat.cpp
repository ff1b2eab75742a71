#include "dropfile/userinfo_dat.h"

#include <algorithm>
#include <initializer_list>

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr size_t kLines = 19;
constexpr size_t kMinutesLine = 8;
// DOOR.SYS keeps the caller's ANSI-supported text on line 39; USERINFO.DAT on line 4.
constexpr size_t kAnsiTextLine = 39;

}  // namespace

std::string UserinfoDoorSysPath(std::string_view userinfoPath) {
  userinfoPath.remove_suffix(std::min<size_t>(userinfoPath.size(), 12));
  return std::string(userinfoPath) + "DOOR.SYS";
}

DropFileRead ParseUserinfoDat(std::string_view bytes, DoorContext fromDoorSys,
                              const DropFileSettings& settings) {
  DoorContext ctx = std::move(fromDoorSys);
  DropLines in(bytes, kLines);
  if (auto problem = in.CutShort(settings.Named(), kMinutesLine)) return {std::move(ctx), problem};
  in.KeepIn(ctx);
  ctx.dropFileKind = DropFileKind::UserinfoDat;
  ctx.fullName = in.Text(1);
  ctx.connectSpeed = in.Text(2);
  ctx.lineText[kAnsiTextLine] = in.Text(4);
  ctx.errorCorrected = in.YesFlag(5);
  SetLogonTime(ctx, Trim(Mid(in.Text(6), 1, 5)));
  ctx.minutesLeftAtEntry = in.Int16(8);
  ctx.lastConference = in.Int16(10);
  ctx.alias = in.Text(15);
  ctx.lastScanDate = in.Text(19);
  return {std::move(ctx), std::nullopt};
}

std::string FormatUserinfoDat(const DoorContext& ctx) {
  DropLinesWriter out(ctx);
  out.Line(ctx.fullName);
  out.Line(ctx.connectSpeed);
  out.Pass(3);
  out.Pass(kAnsiTextLine);
  out.YesNo(ctx.errorCorrected);
  out.Pass(6);
  out.Pass(7);
  out.Number(8, ctx.timeLeft);
  out.Pass(9);
  out.Number(10, ctx.lastConference);
  for (size_t n : {11, 12, 13, 14}) out.Pass(n);
  out.Line(ctx.alias);
  for (size_t n : {16, 17, 18}) out.Pass(n);
  out.Line(Trim(ctx.lastScanDate));
  return out.Bytes();
}
