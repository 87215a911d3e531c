// The machine hive's published copies as tests look at them: read from the published page, as a
// reader of the copies would.
#ifndef ORVANTA_TESTS_SUPPORT_PUBLISHED_COPIES_H_
#define ORVANTA_TESTS_SUPPORT_PUBLISHED_COPIES_H_

#include <cstdint>
#include <string>

namespace orvanta::testing {

// The words of the published page in `machine_folder` (all 0 when it cannot be read).
struct PublishedWords {
  std::uint64_t sequence = 0;
  std::uint64_t txnid = 0;  // of the live environment, held by the current copy
};
PublishedWords ReadPublishedWords(const std::string& machine_folder);

// Puts `sequence` in the published page, as a writer that died at some step of a publication
// leaves it; false when it cannot.
bool WritePublishedSequence(const std::string& machine_folder, std::uint64_t sequence);

// The path of the copy current now; "" when nothing was published.
std::string CurrentCopyPath(const std::string& machine_folder);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_PUBLISHED_COPIES_H_
