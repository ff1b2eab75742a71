#include "platform/machine.h"

#include <cstdlib>

namespace {
Machine* current = nullptr;
}

Machine& TheMachine() {
  if (current == nullptr) std::abort();
  return *current;
}

bool MachineInstalled() {
  return current != nullptr;
}

void SetMachine(Machine* machine) {
  current = machine;
}
