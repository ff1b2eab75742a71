#include "door/door.h"

#include "core/text_helpers.h"
#include "dropfile/command_line.h"

Door::Door(Machine& host, DoorSetup setup)
    : machine(host),
      files(std::move(setup.directory),
            DriveRootsFrom([&host](const std::string& name) { return host.GetEnv(name); })),
      commandTail(CommandTailOf(setup.commandTail)),
      terminal(host) {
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
