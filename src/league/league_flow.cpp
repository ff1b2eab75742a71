#include "league/league_flow.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "core/text_helpers.h"
#include "league/league_files.h"

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Ours(const std::string& name, const std::string& prefix, const std::string& extension) {
  return name.size() > prefix.size() + extension.size() &&
         name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

std::string AddressInName(const FtnAddress& address) {
  return Decimal(address.zone) + "-" + Decimal(address.net) + "-" + Decimal(address.node) + "-" +
         Decimal(address.point);
}

bool QueueInFlow(const OutboundNode& node, Flavour flavour, const std::vector<std::string>& files,
                 const std::string& prefix, const std::string& extension) {
  BusyFlag busy(node.BusyFlag(), kBusyWaitSeconds);
  if (!busy.Held()) return false;
  std::string flowPath = node.FlowFile(flavour);
  std::vector<FlowLine> kept;
  for (const FlowLine& line : ParseFlowFile(ReadWholeFile(flowPath).value_or(""))) {
    if (std::find(files.begin(), files.end(), line.path) != files.end()) continue;
    if (Ours(BaseName(line.path), prefix, extension)) {
      unlink(line.path.c_str());
      continue;
    }
    kept.push_back(line);
  }
  for (const std::string& file : files) kept.push_back({'^', file});
  WriteFileAtomically(flowPath, FormatFlowFile(kept));

  // What any flow file of the node still lists stays.
  std::set<std::string> listed;
  for (const char* ext : {".flo", ".hlo", ".clo", ".dlo", ".ilo"}) {
    std::string path = node.directory + "/" + node.base + ext;
    for (const FlowLine& line : ParseFlowFile(ReadWholeFile(path).value_or("")))
      listed.insert(BaseName(line.path));
  }
  if (DIR* dir = opendir(node.directory.c_str())) {
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (Ours(name, prefix, extension) && !listed.count(name)) leftovers.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : leftovers) unlink((node.directory + "/" + name).c_str());
  }
  // The temporary copies of packets and flow files written whole, and busy flags' first copies.
  std::vector<std::string> stopped = {"." + prefix, kBusyTempPrefix};
  for (const char* ext : {".flo", ".hlo", ".clo", ".dlo", ".ilo"})
    stopped.push_back("." + node.base + ext + ".tmp");
  RemoveLeftovers(node.directory, stopped);
  return true;
}
