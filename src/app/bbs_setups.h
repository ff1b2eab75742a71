// The door's set-up on each BBS it is known to run on: the DOOR.CFG that `kelvar --init DIR --bbs
// NAME` writes for it and the entry the sysop pastes into the BBS (the command line with that BBS's
// specifiers, the mode or flags to choose, and the `--check` line to run).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct BbsSetup {
  std::string_view name;   // as given to --bbs: "wwiv"
  std::string_view title;  // "WWIV 5"
  // DOOR.CFG line 1: where the BBS writes node %NODE%'s drop file.
  std::string_view dropFileLine;
  // What the set-up rests on: a run against the BBS itself, a run against a stand-in that starts
  // the door as the BBS does, or the BBS's documentation only.
  std::string_view basis;
  // The entry's text for the door program and its door directory, under the heading BbsEntry adds.
  std::string (*entry)(const std::string& program, const std::string& dir) = nullptr;
};

// The set-up of the BBS of that name (in any case); nullopt for a name not known.
std::optional<BbsSetup> FindBbsSetup(std::string_view name);
// The names --bbs takes: "synchronet, mystic, …, generic".
std::string BbsSetupNames();

// The DOOR.CFG for that BBS: the drop file's path, the BBS's name and the sysop's, CR LF lines.
std::string BbsDoorConfig(const BbsSetup& bbs);

// The entry to paste into the BBS and the --check line, for the door program at program with its
// door directory at dir.
std::string BbsEntry(const BbsSetup& bbs, const std::string& program, const std::string& dir);

// WWIV's ChainEdit takes a command line of at most this many characters.
constexpr size_t kWwivCommandLineLimit = 79;
