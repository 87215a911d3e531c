// How many commits a piece of library code makes to a hive: each write transaction moves the
// hive's committed state by one (on Linux, where the store is LMDB).
#ifndef ORVANTA_TESTS_SUPPORT_COMMIT_COUNT_H_
#define ORVANTA_TESTS_SUPPORT_COMMIT_COUNT_H_

#include <cstdint>

#include "orvanta/platform.h"

namespace orvanta::testing {

class CommitCount {
 public:
  // Counts from now the commits to the hive of `root`, which must exist already: the first write
  // to a missing hive also lays it out.
  explicit CommitCount(HKEY root);

  // The commits since construction, by any process.
  std::uint64_t made() const;

 private:
  HKEY root_;
  std::uint64_t start_;
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_COMMIT_COUNT_H_
