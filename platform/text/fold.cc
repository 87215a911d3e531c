/*
 * Folds a unit by finding the table run that covers it and adding that run's delta; ASCII skips
 * the table.
 */
#include "platform/text/fold.h"

#include <algorithm>
#include <iterator>

namespace orvanta::text {
namespace {

// Covers first, first + step and so on up to last: from 0x101 with step 2, 0x103 but not 0x102.
struct FoldRun {
  char16_t first;
  char16_t last;
  int step;
  int delta;
};

constexpr FoldRun kFoldRuns[] = {
#include "platform/text/fold_table.inc"
};

}  // namespace

char16_t FoldUnit(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
  }
  // Finds the first run starting after `unit`; the one before it is the only candidate, so runs
  // must be sorted and not overlap.
  const FoldRun* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), unit,
                                        [](char16_t u, const FoldRun& r) { return u < r.first; });
  if (run == std::begin(kFoldRuns)) return unit;
  --run;
  if (unit > run->last || (unit - run->first) % run->step != 0) return unit;
  return static_cast<char16_t>(unit + run->delta);
}

int CompareFolded(std::u16string_view a, std::u16string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t fa = FoldUnit(a[i]);
    char16_t fb = FoldUnit(b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace orvanta::text
