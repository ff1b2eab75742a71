#include "dropfile/configuration.h"

#include <algorithm>
#include <vector>

#include "core/text_helpers.h"
#include "core/text_lines.h"

namespace {

constexpr size_t kRequiredLines = 4;
constexpr size_t kLines = 6;

int16_t AtLeastOne(const std::string& line) {
  return std::max<int16_t>(ToInt16(line), 1);
}

}  // namespace

ConfigurationRead ParseConfiguration(std::string_view bytes, const GetEnvFunction& getEnv) {
  std::vector<std::string> lines = SplitTextLines(bytes, kLines);
  ConfigurationRead read;
  if (lines.size() < kRequiredLines) {
    read.problem = DropFileProblem{kInputPastEnd, "reading a line past the end of a text file"};
    return read;
  }
  Configuration& config = read.config;
  config.dropFileLine = Trim(lines[0]);
  config.dropFilePath = ReplaceEnvironmentTokens(Upper(config.dropFileLine), getEnv);
  config.bbsName = Trim(lines[1]);
  config.sysopFirstName = Trim(lines[2]);
  config.sysopLastName = Trim(lines[3]);
  if (lines.size() > 4) config.portLine = lines[4];
  if (lines.size() > 5) config.nodeLine = lines[5];
  return read;
}

std::string ReplaceEnvironmentTokens(std::string path, const GetEnvFunction& getEnv) {
  for (std::string_view variable : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) {
    std::string token = "%" + std::string(variable) + "%";
    size_t at = path.find(token);
    if (at != std::string::npos) path.replace(at, token.size(), getEnv(std::string(variable)));
  }
  return path;
}

DropFileKind DropFileKindFor(const std::string& path) {
  if (EndsWith(path, "PCBOARD.SYS")) return DropFileKind::PcboardSys;
  if (EndsWith(path, "USERS.SYS")) return DropFileKind::UsersSys;
  if (EndsWith(path, "DOOR.SYS")) return DropFileKind::DoorSys;
  if (EndsWith(path, "CALLINFO.BBS")) return DropFileKind::CallinfoBbs;
  if (Right(path, 12).find("DORINFO") != std::string::npos) return DropFileKind::DorinfoDef;
  if (EndsWith(path, "SFDOORS.DAT")) return DropFileKind::SfdoorsDat;
  if (EndsWith(path, "USERINFO.DAT")) return DropFileKind::UserinfoDat;
  if (EndsWith(path, "GTUSER.BBS")) return DropFileKind::GtuserBbs;
  if (EndsWith(path, "TRIBBS.SYS")) return DropFileKind::TribbsSys;
  if (EndsWith(path, "DOOR32.SYS")) return DropFileKind::Door32Sys;
  return DropFileKind::None;
}

void ApplyGtuserPortAndNode(const Configuration& config, DoorContext& ctx) {
  if (config.portLine) {
    ctx.comPortName = Trim(*config.portLine);
    ctx.comPort = AtLeastOne(*config.portLine);
  }
  if (config.nodeLine) ctx.nodeNumber = AtLeastOne(*config.nodeLine);
}
