// The configuration file named on the command line: the drop-file path with its environment
// tokens, the BBS name, the sysop's names, and for GTUSER.BBS the port and node; and the rule
// that picks the drop-file kind from the path.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dropfile/door_context.h"
#include "dropfile/drop_file.h"

// An environment lookup: the value of a variable, "" when unset.
using GetEnvFunction = std::function<std::string(const std::string&)>;

struct Configuration {
  std::string dropFilePath;  // line 1: trimmed, upper-cased, tokens replaced
  std::string dropFileLine;  // line 1 trimmed, as the sysop wrote it (for reports)
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  // Lines 5 and 6 when the file has them (used only with GTUSER.BBS).
  std::optional<std::string> portLine;
  std::optional<std::string> nodeLine;
};

struct ConfigurationRead {
  Configuration config;
  std::optional<DropFileProblem> problem;  // fewer than four lines: 62
};

ConfigurationRead ParseConfiguration(std::string_view bytes, const GetEnvFunction& getEnv);

// The first "%PCBDRIVE%", "%PCBDIR%", "%PCBNODE%" and "%WCNODEID%" each replaced by the value of
// the environment variable of that name (removed when unset); later occurrences stay.
std::string ReplaceEnvironmentTokens(std::string path, const GetEnvFunction& getEnv);

// The kind of drop file a path names, by its ending; None when it names none of them.
DropFileKind DropFileKindFor(const std::string& path);

// comPortName, comPort and nodeNumber from configuration lines 5 and 6, each at least 1.
void ApplyGtuserPortAndNode(const Configuration& config, DoorContext& ctx);
