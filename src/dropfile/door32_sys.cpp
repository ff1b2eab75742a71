#include "dropfile/door32_sys.h"

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr size_t kLines = 11;
constexpr size_t kTimeLine = 9;

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return Upper(text).starts_with(prefix);
}

}  // namespace

DropFileRead ParseDoor32Sys(std::string_view bytes, DoorContext ctx,
                            const DropFileSettings& settings) {
  DropLines in(bytes, kLines);
  if (auto problem = in.CutShort(settings.Named(), kTimeLine)) return {std::move(ctx), problem};
  in.KeepIn(ctx);
  ctx.dropFileKind = DropFileKind::Door32Sys;
  ctx.commType = in.Int16(1);
  ctx.lineHandle = in.Int32(2);
  ctx.connectSpeed = in.Text(3);
  ctx.portSpeed = ctx.connectSpeed;
  ctx.bbsSoftware = in.Text(4);
  ctx.userRecord = in.Int16(5);
  ctx.fullName = in.Text(6);
  ctx.alias = in.Text(7);
  ctx.securityLevel = in.Int32(8);
  // WWIV writes the time left in seconds.
  int32_t timeLeft = in.Int32(kTimeLine);
  if (Upper(ctx.bbsSoftware).find("WWIV") != std::string::npos) timeLeft /= 60;
  ctx.minutesLeftAtEntry = ClampInt16(timeLeft);
  ctx.useColor = in.Int16(10) >= 1;
  ctx.ansiDetected = ctx.useColor;
  ctx.graphicsMode = ctx.useColor ? "GR" : "NG";
  ctx.nodeNumber = in.Int16(11);
  ctx.timesOn = 1;
  // DOOR32.SYS has no local-display field: the local screen is kept, as for the other kinds
  // without one, so that a monitor of the headless door sees the call.
  ctx.localDisplay = true;
  SetLogonTime(ctx, HhMm(settings.now));
  return {std::move(ctx), std::nullopt};
}

bool BbsDoesTelnet(const std::string& bbsSoftware) {
  return StartsWithNoCase(Trim(bbsSoftware), "SYNCHRONET");
}
