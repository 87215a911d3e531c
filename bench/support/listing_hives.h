// Listings of 1,000 and of 100,000 sub-keys, each in a user hive of its own laid out as the bench
// hive (bench_hive.h, the small one about 23,000 records), for figures of linearity and for those
// that need the hive of the typical size; each hive has a raw copy for baselines.
#ifndef ORVANTA_BENCH_SUPPORT_LISTING_HIVES_H_
#define ORVANTA_BENCH_SUPPORT_LISTING_HIVES_H_

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/support/bench_support.h"

namespace orvanta::bench {

inline constexpr int kSmallListing = 1000;
inline constexpr int kLargeListing = 100000;

class ListingHives {
 public:
  explicit ListingHives(const TempStore& store) : root_(store.root()) {}

  // Writes both hives, each in a child process, and copies them.
  bool Write(Times& times) const;
  std::filesystem::path registry(int listed) const;
  std::filesystem::path raw_copy(int listed) const { return registry(listed) / "raw"; }

 private:
  std::filesystem::path root_;
};

// Runs `measure(out, listed)` in a child on each hive in turn, `rounds` rounds, so that a slow
// spell of the machine falls on both sizes.
bool RunListingRounds(Times& times, const ListingHives& hives, int rounds,
                      const std::function<bool(FILE*, int listed)>& measure);

// The time of benchmark `name`/LISTED, as the listing rounds name them.
std::string ListingName(const std::string& name, int listed);

// Prints the ratio of the per-name times of `name` over the large listing and the small one;
// `reported`, when given, names the time to take (AfterChanges, for a listing after changes).
void PrintLinearity(const Times& times, const char* figure,
                    std::string (*reported)(const std::string&), const std::string& name,
                    const char* what);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_LISTING_HIVES_H_
