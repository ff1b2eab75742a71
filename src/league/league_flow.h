// Putting league packets in the mailer's outbound: the file beside the node's flow file, a
// kill-after-sent line for it in the flow file, all under the node's busy flag.
#pragma once

#include <string>
#include <vector>

#include "league/ftn_address.h"
#include "league/outbound_names.h"

// How long a send or toss waits for a mailer in session with the node.
constexpr int kBusyWaitSeconds = 20;

// "21-1-101-0": an address in a file name.
std::string AddressInName(const FtnAddress& address);

// Lists the files (already in the node's directory) in its flow file with "^", and drops from
// it, and deletes, the older files of ours it supersedes: those whose names start with prefix
// and end with extension. A file of ours in the directory that no flow file lists (left by a run
// that was stopped before it queued it) is deleted too. False when the node stayed busy; nothing
// then changed.
bool QueueInFlow(const OutboundNode& node, Flavour flavour, const std::vector<std::string>& files,
                 const std::string& prefix, const std::string& extension);
