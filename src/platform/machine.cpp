#include "platform/machine.h"

#include <cstdlib>

namespace {
Machine* current = nullptr;
}

Machine& TheMachine() {
  if (current == nullptr) std::abort();
  return *current;
}

void SetMachine(Machine* machine) { current = machine; }
