// kelvar: the door a BBS starts for one caller ("kelvar CONFIGFILE [switches]" or "kelvar LOCAL"),
// the sysop's monitor of headless doors ("kelvar monitor [--dir DIR] [NODE]"), the InterBBS
// league's commands ("kelvar league send|toss|show|status"), and the program's own commands
// (usage, version, a new door directory).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
#include "app/setup_check.h"
#include "core/process_end.h"
#include "door/door.h"
#include "dropfile/command_line.h"
#include "game/trivia.h"
#include "os/unique_fd.h"

namespace {

// A process started with standard input, output or error closed would take the next files it
// opens (the monitor's socket, a data file) as those descriptors, and reports meant for standard
// error would land in them. Each one closed is opened on /dev/null first: open takes the lowest
// free descriptor, which is that one.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    UniqueFd opened(open("/dev/null", O_RDWR));
    if (opened.Get() > fd)
      dup2(opened.Get(), fd);
    else
      opened.Release();  // fd itself: it stays open as that standard descriptor
  }
}

// The directory the BBS started the door in. When its path cannot be read (it was removed
// meanwhile), names resolve against the process's current directory itself.
std::string WorkingDirectory() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string(".") : here.string();
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  if (argc > 1 && std::string_view(argv[1]) == "monitor") return RunMonitor(argc - 2, argv + 2);
  if (argc > 1 && std::string_view(argv[1]) == "league") return RunLeague(argc - 2, argv + 2);
  if (std::optional<int> exitCode = RunProgramCommand(argc, argv)) return *exitCode;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string tail = CommandTailOfArguments(arguments);
  const std::string directory = DoorDirectoryFor(ParseDoorOptions(arguments), WorkingDirectory());
  auto machine = MakeLinuxMachine(!TailSelectsLocal(tail) && TailSelectsFossil(tail), directory);
  Door door(*machine,
            DoorSetup{.directory = directory, .commandTail = tail, .arguments = arguments});
  int exitCode = kFatalExitCode;
  try {
    exitCode = door.RunGuarded([&door] { Trivia(door).Run(); });
  } catch (...) {
    // The error trap itself failed: the end is fatal all the same, with the terminals given back.
  }
  door.terminal.port.Close();
  machine->Shutdown(door.terminal.screen);
  return exitCode;
}
