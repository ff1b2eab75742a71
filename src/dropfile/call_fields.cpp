#include "dropfile/call_fields.h"

#include <optional>

#include "core/text_helpers.h"

namespace {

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

}  // namespace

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

void SetLogonTime(DoorContext& ctx, std::string_view hhmm) {
  ctx.logonTime = std::string(hhmm);
  ctx.logonMinute = MinuteOfDay(hhmm);
}

void MakeLocal(DoorContext& ctx) {
  ctx.connectSpeed = "LOCAL";
  ctx.isLocal = true;
}

void TakePort(DoorContext& ctx, std::string_view text) {
  ctx.comPortName = std::string(text);
  std::optional<int16_t> port = PortNumber(text);
  ctx.comPort = port.value_or(0);
  if (port == 0) MakeLocal(ctx);
}
