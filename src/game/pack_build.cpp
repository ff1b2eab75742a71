#include "game/pack_build.h"

#include <algorithm>
#include <unordered_map>

#include "core/text_helpers.h"
#include "game/pack_text.h"

namespace {

bool Matches(const std::vector<std::string>& wanted, const std::string& value) {
  if (wanted.empty()) return true;
  std::string v = Lower(Trim(value));
  for (const std::string& w : wanted)
    if (Lower(Trim(w)) == v) return true;
  return false;
}

}  // namespace

SeededRandom::SeededRandom(std::string_view seed) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a of the seed's text
  for (unsigned char c : seed) h = (h ^ c) * 0x100000001b3ULL;
  state_ = h;
}

uint64_t SeededRandom::Next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t SeededRandom::Below(uint64_t bound) {
  // Rejection of the top remainder keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t x;
  do {
    x = Next();
  } while (x >= limit);
  return x % bound;
}

PoolBuild BuildFromPool(const std::vector<NamedPack>& packs, const BuildOptions& options) {
  PoolBuild build;
  std::vector<const PackQuestion*> pool;
  std::vector<std::string> from;
  std::unordered_map<std::string, size_t> seen;  // duplicate key -> place in the pool
  for (const NamedPack& named : packs) {
    for (const PackQuestion& q : named.pack.questions) {
      if (!Matches(options.categories, q.category) ||
          !Matches(options.difficulties, q.difficulty)) {
        ++build.filteredOut;
        continue;
      }
      auto [it, fresh] = seen.emplace(DuplicateKey(q.question), pool.size());
      if (!fresh) {
        build.dropped.push_back(named.name + ": " + q.origin + " dropped: the same question as " +
                                from[it->second] + " " + pool[it->second]->origin);
        continue;
      }
      pool.push_back(&q);
      from.push_back(named.name);
    }
  }
  build.pool = pool.size();
  // A seeded shuffle, then the first ones: a random choice when the pool is larger than the
  // file, and a fresh order each month either way.
  SeededRandom random(options.seed);
  for (size_t i = pool.size(); i > 1; --i) std::swap(pool[i - 1], pool[random.Below(i)]);
  pool.resize(std::min(pool.size(), std::min<size_t>(options.max, 999)));
  std::vector<PackQuestion> chosen;
  for (const PackQuestion* q : pool) chosen.push_back(*q);
  build.records = NumberedRecords(chosen);
  return build;
}
