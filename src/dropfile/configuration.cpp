#include "bbs/configuration.h"

#include <algorithm>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/text_helpers.h"

namespace {

bool EndsWith(const std::string& text, std::string_view ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string LastCharacters(const std::string& text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

int16_t AtLeastOne(const std::string& line) {
  return std::max<int16_t>(ToInt16(line), 1);
}

}  // namespace

ConfigurationExtras ReadConfigurationFile(const std::string& name) {
  TextFileReader config(name);
  door.dropFilePath = ReplaceEnvironmentTokens(Upper(Trim(config.ReadLine())));
  door.bbsName = Trim(config.ReadLine());
  door.sysopFirstName = Trim(config.ReadLine());
  door.sysopLastName = Trim(config.ReadLine());
  door.sysopName = door.sysopFirstName + " " + door.sysopLastName;

  ConfigurationExtras extras;
  std::string line;
  if (config.TryReadLine(line)) extras.portLine = line;
  if (config.TryReadLine(line)) extras.nodeLine = line;
  return extras;
}

std::string ReplaceEnvironmentTokens(std::string path) {
  for (std::string_view variable : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) {
    std::string token = "%" + std::string(variable) + "%";
    size_t at = path.find(token);
    if (at != std::string::npos)
      path.replace(at, token.size(), TheMachine().GetEnv(std::string(variable)));
  }
  return path;
}

DropFileKind DropFileKindFor(const std::string& path) {
  if (EndsWith(path, "PCBOARD.SYS")) return DropFileKind::PcboardSys;
  if (EndsWith(path, "USERS.SYS")) return DropFileKind::UsersSys;
  if (EndsWith(path, "DOOR.SYS")) return DropFileKind::DoorSys;
  if (EndsWith(path, "CALLINFO.BBS")) return DropFileKind::CallinfoBbs;
  if (LastCharacters(path, 12).find("DORINFO") != std::string::npos)
    return DropFileKind::DorinfoDef;
  if (EndsWith(path, "SFDOORS.DAT")) return DropFileKind::SfdoorsDat;
  if (EndsWith(path, "USERINFO.DAT")) return DropFileKind::UserinfoDat;
  if (EndsWith(path, "GTUSER.BBS")) return DropFileKind::GtuserBbs;
  if (EndsWith(path, "TRIBBS.SYS")) return DropFileKind::TribbsSys;
  return DropFileKind::None;
}

void ApplyGtuserPortAndNode(const ConfigurationExtras& extras) {
  if (extras.portLine) {
    door.comPortName = Trim(*extras.portLine);
    door.comPort = AtLeastOne(*extras.portLine);
  }
  if (extras.nodeLine) door.nodeNumber = AtLeastOne(*extras.nodeLine);
}
