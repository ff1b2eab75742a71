// A month's question file from a pool of packs: merged, duplicates across packs dropped, chosen
// and ordered at random from a seed, numbered 1 to N.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/question_pack.h"

struct NamedPack {
  std::string name;  // as the sysop named its file
  PackImport pack;
};

struct BuildOptions {
  size_t max = 999;                            // at most 999, the question file's numbers
  std::string seed = "0";                      // any text: the same text, the same choice
  std::vector<std::string> categories = {};    // kept when a question's category is one (any case)
  std::vector<std::string> difficulties = {};  // likewise
};

struct PoolBuild {
  std::vector<QuestionRecord> records;  // numbered 1 to N
  std::vector<std::string> dropped;     // a line for each question dropped as a duplicate
  size_t pool = 0;                      // questions left after filtering and duplicates
  size_t filteredOut = 0;               // left out by category or difficulty
};

PoolBuild BuildFromPool(const std::vector<NamedPack>& packs, const BuildOptions& options);

// The generator behind the choice: SplitMix64, written out here so that the same seed gives the
// same file with any compiler and library.
class SeededRandom {
 public:
  explicit SeededRandom(std::string_view seed);
  uint64_t Next();
  // Uniform in 0 .. bound - 1 (bound > 0).
  uint64_t Below(uint64_t bound);

 private:
  uint64_t state_;
};
