#include "dropfile/command_line.h"

#include "core/text_helpers.h"

std::string CommandTailOf(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) joined += ' ';
    joined += argv[i];
  }
  return CommandTailOf(joined);
}

std::string CommandTailOf(std::string_view text) {
  return TrimLeft(Upper(text));
}

std::string TailConfigFile(const std::string& tail) {
  return tail.substr(0, tail.find(' '));
}

std::string TailSwitches(const std::string& tail) {
  size_t blank = tail.find(' ');
  return blank == std::string::npos ? "" : tail.substr(blank + 1);
}

bool TailSelectsLocal(const std::string& tail) {
  return TailConfigFile(tail) == "LOCAL" || TailSwitches(tail).find("LOCAL") != std::string::npos;
}

bool TailSelectsFossil(const std::string& tail) {
  return TailSwitches(tail).find("/FD") != std::string::npos;
}

int16_t TailIrq(const std::string& tail, const std::string& irqVariable) {
  std::string switches = TailSwitches(tail);
  if (switches.find_first_of("/*") == std::string::npos) return 0;
  if (switches.find("%IRQ%") != std::string::npos) return ToInt16(irqVariable);
  // Without a "/" the number comes from the first two characters, which normally gives 0.
  size_t slash = switches.find('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return ToInt16(switches.substr(start, 2));
}
