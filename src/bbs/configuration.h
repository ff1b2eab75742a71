// The configuration file named on the command line: the drop-file path with its environment
// tokens, the BBS name, the sysop's names, and for GTUSER.BBS the port and node; and the rule
// that picks the drop-file kind from the path.
#pragma once

#include <optional>
#include <string>

#include "bbs/door_context.h"

// Lines 5 and 6 of the configuration file, when it has them (used only with GTUSER.BBS).
struct ConfigurationExtras {
  std::optional<std::string> portLine;
  std::optional<std::string> nodeLine;
};

// Reads lines 1-4 into dropFilePath (upper-cased, tokens replaced), bbsName, sysopFirstName,
// sysopLastName and sysopName. A missing file is error 53, fewer than four lines error 62.
ConfigurationExtras ReadConfigurationFile(const std::string& name);

// The first "%PCBDRIVE%", "%PCBDIR%", "%PCBNODE%" and "%WCNODEID%" each replaced by the value of
// the environment variable of that name (removed when unset); later occurrences stay.
std::string ReplaceEnvironmentTokens(std::string path);

// The kind of drop file a path names, by its ending; None when it names none of them.
DropFileKind DropFileKindFor(const std::string& path);

// comPortName, comPort and nodeNumber from configuration lines 5 and 6, each at least 1.
void ApplyGtuserPortAndNode(const ConfigurationExtras& extras);
