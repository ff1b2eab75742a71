#include "bbs/command_line.h"

#include "platform/machine.h"
#include "platform/text_helpers.h"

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

int16_t TailIrq(const std::string& tail) {
  std::string switches = TailSwitches(tail);
  if (switches.find_first_of("/*") == std::string::npos) return 0;
  if (switches.find("%IRQ%") != std::string::npos) return ToInt16(TheMachine().GetEnv("IRQ"));
  // Without a "/" the number comes from the first two characters, which normally gives 0.
  size_t slash = switches.find('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return ToInt16(switches.substr(start, 2));
}
