/*
 * Checks the pair of ids first, then the free-page tree's highest key, which exposes a raised id
 * that still fits the pair.
 */
#include "platform/store/layout/meta_pages.h"

namespace orvanta::store {

using std::to_string;

std::string MetaPagesProblem(const MetaPage& first, const MetaPage& second,
                             std::optional<std::uint64_t> newest_freed) {
  std::uint64_t a = first.txnid;
  std::uint64_t b = second.txnid;
  bool laid_out = a == 0 && b == 0;
  // Ids 4 and 5, or 4 and 3, pass; 5 and 4 do not. Testing a > 0 keeps a - 1 from wrapping.
  bool follow = a % 2 == 0 && (b == a + 1 || (a > 0 && b == a - 1));
  if (!laid_out && !follow) {
    return "meta pages 0 and 1 hold transactions " + to_string(a) + " and " + to_string(b) +
           ", a pair that no commit leaves: an older state may pass for the last";
  }
  std::uint64_t current = CurrentMetaPage(first, second);
  std::uint64_t other = current == 0 ? b : a;
  // With ids 4 and 3, a highest key of 3 passes, while 2 or an empty tree is reported.
  if (other == 0 || (newest_freed && *newest_freed >= other)) return "";
  std::string ends = newest_freed ? "ends at transaction " + to_string(*newest_freed) : "is empty";
  return "meta page " + to_string(current) + " says transaction " +
         to_string(current == 0 ? a : b) + ", but its free-page tree " + ends +
         ", before meta page " + to_string(1 - current) + "'s " + to_string(other) +
         ": an older state, its id raised";
}

}  // namespace orvanta::store
