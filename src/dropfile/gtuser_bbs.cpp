#include "dropfile/gtuser_bbs.h"

#include <algorithm>
#include <string>

#include "core/text_helpers.h"
#include "dropfile/call_fields.h"
#include "dropfile/drop_lines.h"

namespace {

constexpr int kSeparators = 9;

int32_t SecurityLevelOf(unsigned char letter) {
  if (letter >= 'a' && letter <= 'z') return 'z' - letter + 1;
  if (letter >= 'A' && letter <= 'Z') return 'Z' - letter + 27;
  if (letter >= '0' && letter <= '9') return '9' - letter + 53;
  return 63;
}

}  // namespace

DropFileRead ParseGtuserBbs(std::string_view bytes, DoorContext ctx,
                            const DropFileSettings& settings) {
  DropLines in(bytes, 1);
  in.KeepIn(ctx);
  ctx.dropFileKind = DropFileKind::GtuserBbs;
  std::string line = in.Text(1);
  if (line.empty()) return {std::move(ctx), DropFileProblem{kInputPastEnd, "GTUSER.BBS is empty"}};

  // Positions (0-based) of the nine separating blanks; the seventh is looked for from two
  // characters after the sixth.
  size_t blank[kSeparators + 1] = {};
  size_t from = 0;
  for (int i = 1; i <= kSeparators; ++i) {
    blank[i] = line.find(' ', from);
    if (blank[i] == std::string::npos)
      return {std::move(ctx),
              DropFileProblem{kInputPastEnd, "GTUSER.BBS has fewer than nine fields"}};
    from = blank[i] + (i == 6 ? 2 : 1);
  }
  auto field = [&](int i) { return Trim(line.substr(blank[i] + 1, blank[i + 1] - blank[i] - 1)); };

  ctx.securityLevel = SecurityLevelOf(static_cast<unsigned char>(line[0]));
  ctx.firstName = field(1);
  ctx.lastName = field(2);
  if (ctx.lastName == ";") ctx.lastName.assign(1, ' ');  // one blank
  ctx.fullName = ctx.firstName + " " + ctx.lastName;
  std::string speed = field(4);
  size_t comma = speed.find(',');
  if (comma != std::string::npos) {
    ctx.portSpeed = speed.substr(0, comma);
    ctx.connectSpeed = speed.substr(comma + 1);
  } else {
    ctx.connectSpeed = speed;
  }
  if (speed.find("LOCAL") != std::string::npos) MakeLocal(ctx);
  if (field(5) == "ANSI") ctx.useColor = true;
  ctx.lastCallDate = field(6);
  double allowed = std::min(LeadingNumber(field(7)), LeadingNumber(field(8)));
  SetLogonTime(ctx, Right(line, 5));
  int sinceLogon = settings.now.hour * 60 + settings.now.minute - ctx.logonMinute;
  if (sinceLogon < 0) sinceLogon += 1440;  // logged on before midnight
  ctx.minutesLeftAtEntry = ClampInt16(allowed - sinceLogon);
  ctx.localDisplay = true;
  return {std::move(ctx), std::nullopt};
}
