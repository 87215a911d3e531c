// Whether a data file's two meta pages are as LMDB's commits leave them. LMDB takes the one with
// the higher transaction id for the current state and checks nothing more, so a changed id is
// damage that no page check sees: a higher id on the older page makes its older state pass for
// the last commit, and the next commit, written over the other page, makes the loss permanent.
//
// LMDB lays a file out with 0 in both pages; commit t then writes page t % 2, the older one, so
// the ids follow each other, the even one on page 0 (a compacting copy starts again from 0 and 1).
// That does not tell an older page raised to one above the current: its id follows too. Its state
// does. Each commit that replaces pages lists them in the free-page tree under its own id, and a
// list is reused no sooner than two commits later, so the current state's free-page tree ends
// with the list of its own commit or of the one before, the other page's; an older state's ends
// before that.
#ifndef ORVANTA_PLATFORM_STORE_LAYOUT_META_PAGES_H_
#define ORVANTA_PLATFORM_STORE_LAYOUT_META_PAGES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/layout/data_file.h"

namespace orvanta::store {

// The number of the meta page that LMDB takes for the current one of `first` (page 0) and
// `second` (page 1): the higher transaction id, page 0 when they are equal.
inline std::uint64_t CurrentMetaPage(const MetaPage& first, const MetaPage& second) {
  return second.txnid > first.txnid ? 1 : 0;
}

// What is wrong with the valid meta pages `first` and `second`, in words; "" when nothing is.
// `newest_freed` is the highest key of the current one's free-page tree, none when it is empty.
std::string MetaPagesProblem(const MetaPage& first, const MetaPage& second,
                             std::optional<std::uint64_t> newest_freed);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_LAYOUT_META_PAGES_H_
