#include "platform/dos_environment.h"

#include "platform/text_helpers.h"

DosVersionNumber dosVersion = {6, 22};

namespace {
std::string commandTail;
}

void SetCommandTail(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) joined += ' ';
    joined += argv[i];
  }
  SetCommandTailText(joined);
}

void SetCommandTailText(const std::string& tail) {
  commandTail = TrimLeft(Upper(tail));
}

const std::string& CommandTail() {
  return commandTail;
}
