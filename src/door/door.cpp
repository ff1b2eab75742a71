#include "door/door.h"

#include "core/text_helpers.h"
#include "dropfile/command_line.h"

Door::Door(Machine& machine, DoorSetup setup)
    : machine(machine),
      files(std::move(setup.directory),
            DriveRootsFrom([&machine](const std::string& name) { return machine.GetEnv(name); })),
      commandTail(CommandTailOf(setup.commandTail)),
      port(machine) {}

void Door::SetCommandTail(std::string_view text) {
  commandTail = CommandTailOf(text);
}
