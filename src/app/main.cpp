// kelvar: the door a BBS starts for one caller ("kelvar CONFIGFILE [switches]" or "kelvar LOCAL"),
// the sysop's monitor of headless doors ("kelvar monitor [--dir DIR] [NODE]"), the InterBBS
// league's commands ("kelvar league send|toss|show|status"), and the program's own commands
// (usage, version, a new door directory).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/league_command.h"
#include "app/linux_machine.h"
#include "app/monitor_client.h"
#include "app/program_commands.h"
#include "core/process_end.h"
#include "door/door.h"
#include "dropfile/command_line.h"
#include "game/trivia.h"

namespace {

// The door directory is the one the BBS started the door in. When its path cannot be read (it was
// removed meanwhile), names resolve against the process's current directory itself.
std::string DoorDirectory() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string(".") : here.string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "monitor") return RunMonitor(argc - 2, argv + 2);
  if (argc > 1 && std::string_view(argv[1]) == "league") return RunLeague(argc - 2, argv + 2);
  if (std::optional<int> exitCode = RunProgramCommand(argc, argv)) return *exitCode;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string tail = CommandTailOfArguments(arguments);
  const std::string directory = DoorDirectory();
  auto machine = MakeLinuxMachine(!TailSelectsLocal(tail) && TailSelectsFossil(tail), directory);
  Door door(*machine,
            DoorSetup{.directory = directory, .commandTail = tail, .arguments = arguments});
  int exitCode = kFatalExitCode;
  try {
    exitCode = door.RunGuarded([&door] { Trivia(door).Run(); });
  } catch (...) {
    // The error trap itself failed: the end is fatal all the same, with the terminals given back.
  }
  door.port.Close();
  machine->Shutdown(door.screen);
  return exitCode;
}
