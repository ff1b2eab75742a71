#include "door/exit_door.h"

#include <algorithm>
#include <string>

#include "bbs/command_line.h"
#include "bbs/door_context.h"
#include "bbs/drop_files.h"
#include "platform/ansi_console.h"
#include "platform/dos_environment.h"
#include "platform/machine.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "screen/error_trap.h"
#include "screen/machine_services.h"
#include "screen/output.h"
#include "serial/serial_port.h"

namespace {

// Spaces that centre a line of the given shown length for a caller without ANSI: half the spare
// width of the 80 columns (the length capped at 78), halves going to the even number.
std::string CentringPad(size_t shownLength) {
  int spare = 80 - static_cast<int>(std::min<size_t>(shownLength, 78));
  int pad = spare / 2;
  if (spare % 2 != 0 && pad % 2 != 0) ++pad;
  return std::string(static_cast<size_t>(pad), ' ');
}

void GoodbyeLines() {
  std::string bbs = Trim(door.bbsName);
  std::string title = "Thank you for using ^" + door.doorTitle + "^";
  std::string reload = "Please wait while |" + bbs + "| reloads.";
  bool ansi = door.ansiDetected == kTrue;

  NewLines(1);
  if (ansi) {
    PrintAt(title, 14, 0, 0, 0, 0, 0, 1, 1, 0, 1);
  } else {
    PrintAt(CentringPad(20 + door.doorTitle.size()) + title, 14, 0, 0, 0, 0, 0, 1, 0, 0, 1);
  }
  NewLines(1);
  if (ansi) {
    PrintAt(reload, 11, 0, 0, 0, 0, 0, 0, 1, 0, 1);
  } else {
    PrintAt(CentringPad(18 + bbs.size() + 9) + reload, 11, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  }
  PrintAt(" ", 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
}

// There is no drop file to write back: the sysop is told on the local screen.
void NoDropFileNotice() {
  ErrorNotice("Error writing System File!!");
  Delay(4);
}

void WriteDropFile() {
  switch (door.dropFileKind) {
    case DropFileKind::PcboardSys:
      WritePcboardSys();
      return;
    case DropFileKind::UsersSys:
      WriteUsersSys();
      return;
    case DropFileKind::DoorSys:
      WriteDoorSys();
      return;
    case DropFileKind::CallinfoBbs:
      WriteCallinfoBbs();
      return;
    case DropFileKind::DorinfoDef:
      WriteDorinfoDef();
      return;
    case DropFileKind::SfdoorsDat:
      WriteSfdoorsDat();
      return;
    case DropFileKind::UserinfoDat:
      WriteUserinfoDat();
      return;
    case DropFileKind::TribbsSys:
      WriteTribbsSys();
      return;
    case DropFileKind::GtuserBbs:
      return;
    case DropFileKind::None:
      break;
  }
  // Value 5 is set by no reader and has no file either.
  if (static_cast<int16_t>(door.dropFileKind) != 5) NoDropFileNotice();
}

}  // namespace

void ExitDoor(std::string_view mode) {
  // From here on a dropped carrier changes nothing: the drop file is written once, by this call.
  SerialPort::DisarmCarrierLoss();

  if (TailSelectsLocal(CommandTail())) {
    ConsoleWrite("\r\nReturning you to DOS\r\n");
  } else {
    if (Upper(mode) == "Y") GoodbyeLines();
    WriteDropFile();
  }

  if (door.portOpened) {
    SerialPort::Close();
    door.portOpened = false;
  }
  throw ProcessEnd{0};
}
