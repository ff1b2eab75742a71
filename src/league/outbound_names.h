// Where a Binkley-style outbound keeps what is queued for a system, as FTS-5005 names it: the
// zone's directory (the outbound itself for the zone of this board's address, "outbound.015" for
// zone 21 elsewhere, a sibling named after the domain with the zone's extension for another
// domain), the node's files "NNNNnnnn" (net and node in hex), and a point's in "NNNNnnnn.pnt"
// as "0000pppp". Names are in lower case, as the document prefers. Pure: paths in, paths out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"

enum class Flavour { kNormal, kHold, kCrash };

struct OutboundNode {
  std::string directory;  // the directory holding the node's flow file and busy flag
  std::string base;       // the node's file name without extension
  std::string FlowFile(Flavour flavour) const;
  std::string BusyFlag() const;
};

// outbound is the mailer's outbound for own's zone (and domain).
OutboundNode OutboundNodeFor(std::string_view outbound, const FtnAddress& own,
                             const FtnAddress& target);

// One line of a flow file: the mark before the path ('^' or '-' delete after sending, '#'
// truncate, '~' already sent, '!' a comment, '@' send as is; ' ' when the line has none).
struct FlowLine {
  char mark = ' ';
  std::string path;
};

// The lines of a flow file (CR LF or LF ends, blank lines dropped).
std::vector<FlowLine> ParseFlowFile(std::string_view bytes);
// The file's bytes: one line each, LF-ended.
std::string FormatFlowFile(const std::vector<FlowLine>& lines);
