// kelvar: the door a BBS starts for one caller ("kelvar CONFIGFILE [switches]" or "kelvar LOCAL").
#include "bbs/command_line.h"
#include "game/game_main.h"
#include "platform/dos_environment.h"
#include "platform/linux_machine.h"
#include "screen/error_trap.h"

int main(int argc, char** argv) {
  SetCommandTail(argc - 1, argv + 1);
  const std::string& tail = CommandTail();
  auto machine = MakeLinuxMachine(!TailSelectsLocal(tail) && TailSelectsFossil(tail));
  SetMachine(machine.get());
  int exitCode = kFatalExitCode;
  try {
    exitCode = RunGuarded(RunKelvarTrivia);
  } catch (...) {
    // The error trap itself failed: the end is fatal all the same, with the terminals given back.
  }
  machine->Shutdown();
  SetMachine(nullptr);
  return exitCode;
}
