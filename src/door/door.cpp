#include "door/door.h"

#include "core/text_helpers.h"
#include "dropfile/command_line.h"

Door::Door(Machine& machine, DoorSetup setup)
    : machine(machine),
      files(std::move(setup.directory),
            DriveRootsFrom([&machine](const std::string& name) { return machine.GetEnv(name); })),
      commandTail(CommandTailOf(setup.commandTail)),
      terminal(machine) {
  terminal.port.SetFullLinePass([this] { CheckTimeLimitsWhileLineFull(); });
  if (setup.arguments.empty()) {
    options = ParseDoorOptions(ArgumentWords(setup.commandTail));
  } else {
    options = ParseDoorOptions(setup.arguments);
    commandTail = CommandTailOfArguments(setup.arguments);
  }
}

void Door::SetCommandTail(std::string_view text) {
  std::vector<std::string> arguments = ArgumentWords(text);
  commandTail = CommandTailOfArguments(arguments);
  options = ParseDoorOptions(arguments);
}
