#include "dropfile/callinfo_bbs.h"

#include <algorithm>
#include <iterator>

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr size_t kLines = 36;
constexpr size_t kMinutesLine = 5;

// The speeds of the codes 0 to 4, and 5 for a local call.
constexpr std::string_view kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};

}  // namespace

DropFileRead ParseCallinfoBbs(std::string_view bytes, DoorContext ctx,
                              const DropFileSettings& settings) {
  DropLines in(bytes, kLines);
  if (auto problem = in.CutShort(settings.Named(), kMinutesLine)) return {std::move(ctx), problem};
  in.KeepIn(ctx);
  ctx.dropFileKind = DropFileKind::CallinfoBbs;
  ctx.localDisplay = true;
  ctx.fullName = in.Text(1);
  std::string code = in.Text(2);
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '4') {
    ctx.connectSpeed = std::string(kSpeeds[code[0] - '0']);
  } else if (code == "5") {
    MakeLocal(ctx);
  } else {
    ctx.connectSpeed = code;
  }
  ctx.city = in.Text(3);
  ctx.securityLevel = in.Int32(4);
  ctx.minutesLeftAtEntry = in.Int16(5);
  ctx.graphicsMode = in.Text(6);
  ctx.useColor = ctx.graphicsMode == "COLOR";
  ctx.password = in.Text(7);
  ctx.userRecord = in.Int16(8);
  ctx.minutesUsed = in.Int16(9);
  SetLogonTime(ctx, Trim(Mid(in.Text(11), 1, 5)));
  ctx.conferences = in.Text(12);
  ctx.filesToday = in.Int32(13);
  ctx.dailyDownloadKLimit = in.Int32(14);
  ctx.dailyDownloadK = in.Int32(15);
  ctx.homePhone = in.Text(17);
  ctx.lastCallDate = Mid(in.Text(18), 1, 8);
  std::replace(ctx.lastCallDate.begin(), ctx.lastCallDate.end(), '/', '-');
  ctx.expertMode = in.Text(19);
  ctx.protocol = in.Text(20);
  ctx.lastScanDate = in.Text(21);
  ctx.timesOn = in.Int16(22);
  ctx.pageLength = in.Int16(23);
  ctx.uploads = in.Int32(25);
  ctx.downloads = in.Int32(26);
  if (Upper(in.Text(28)) == "LOCAL") MakeLocal(ctx);
  TakePort(ctx, in.Text(29));
  ctx.birthDate = in.Text(30);
  ctx.nodeNumber = 1;
  if (!in.Text(31).empty()) ctx.portSpeed = in.Text(31);
  if (in.Text(33).find("MNP") != std::string::npos) ctx.errorCorrected = true;
  if (!in.Text(35).empty()) ctx.nodeNumber = std::max<int16_t>(in.Int16(35), 1);
  ctx.dropFileNode = ctx.nodeNumber;
  return {std::move(ctx), std::nullopt};
}

std::string FormatCallinfoBbs(const DoorContext& ctx) {
  DropLinesWriter out(ctx);
  out.Line(ctx.fullName);
  std::string code = ctx.connectSpeed;
  for (size_t i = 0; i < std::size(kSpeeds); ++i)
    if (ctx.connectSpeed == kSpeeds[i]) code = Decimal(static_cast<long long>(i));
  out.Line(code);
  out.Line(ctx.city);
  out.Number(4, ctx.securityLevel);
  out.Number(5, ctx.timeLeft);
  out.Line(ctx.graphicsMode);
  out.Line(ctx.password);
  out.Number(8, ctx.userRecord);
  out.Number(9, ctx.minutesUsed);
  out.Pass(10);
  out.Pass(11);
  out.Line(ctx.conferences);
  out.Number(13, ctx.filesToday);
  out.Number(14, ctx.dailyDownloadKLimit);
  out.Number(15, ctx.dailyDownloadK);
  out.Pass(16);
  out.Line(ctx.homePhone);
  out.Pass(18);
  out.Line(ctx.expertMode);
  out.Line(ctx.protocol);
  out.Line(ctx.lastScanDate);
  out.Number(22, ctx.timesOn);
  out.Number(23, ctx.pageLength);
  out.Pass(24);
  out.Number(25, ctx.uploads);
  out.Number(26, ctx.downloads);
  out.Pass(27);
  out.Pass(28);
  out.Line(ctx.comPortName);
  out.Line(ctx.birthDate);
  out.Line(ctx.portSpeed);
  out.Pass(32);
  out.Pass(33);
  out.Pass(34);
  out.Number(35, ctx.dropFileNode);
  out.Pass(36);
  return out.Bytes();
}
