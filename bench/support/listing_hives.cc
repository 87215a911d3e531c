/*
 * Prepares one store for each listing size, measures against them in child processes and turns the
 * collected times into a linearity ratio. Write has to succeed before RunListingRounds, which
 * finds the stores by the same folder names. PrintLinearity looks times up under the names that
 * ListingName builds, so a measurement must report under those.
 */
#include "bench/support/listing_hives.h"

#include "bench/support/bench_hive.h"

namespace orvanta::bench {

bool ListingHives::Write(Times& times) const {
  for (int listed : {kSmallListing, kLargeListing}) {
    bool written = RunInChildAt(times, registry(listed), [listed](FILE*) {
      return WriteHive(HKEY_CURRENT_USER, {.devices = 20, .listed_names = listed});
    });
    if (!written || !CopyHive(registry(listed) / "user", raw_copy(listed))) return false;
  }
  return true;
}

std::filesystem::path ListingHives::registry(int listed) const {
  return root_ / ("listed-" + std::to_string(listed));
}

bool RunListingRounds(Times& times, const ListingHives& hives, int rounds,
                      const std::function<bool(FILE*, int listed)>& measure) {
  std::printf("running %d rounds of the listings of %d and %d sub-keys in turn\n", rounds,
              kSmallListing, kLargeListing);
  for (int round = 0; round < rounds; ++round) {
    for (int listed : {kSmallListing, kLargeListing}) {
      if (!RunInChildAt(times, hives.registry(listed),
                        [&](FILE* out) { return measure(out, listed); })) {
        // The first failure ends all rounds; times already added to `times` stay there.
        return false;
      }
    }
  }
  return true;
}

std::string ListingName(const std::string& name, int listed) {
  return name + "/" + std::to_string(listed);
}

void PrintLinearity(const Times& times, const char* figure,
                    std::string (*reported)(const std::string&), const std::string& name,
                    const char* what) {
  auto per_name = [&](int listed) {
    std::string time = ListingName(name, listed);
    // Time per sub-key: 1 ms for 1,000 and 100 ms for 100,000 both give 1 us, a ratio of 1.
    return Median(times, reported != nullptr ? reported(time) : time) / listed;
  };
  PrintRatio(figure, per_name(kLargeListing), per_name(kSmallListing), 1.5, what);
}

}  // namespace orvanta::bench
