// Pages of a data file that LMDB counts in use but never wrote. A commit may take pages and let
// them go again before it ends (a wide removal does): they are listed as free, the last page in
// use counts them, and the file ends before them. Such a file is sound; one that ends before a
// page that is not free was cut short.
#ifndef ORVANTA_PLATFORM_STORE_LAYOUT_UNWRITTEN_PAGES_H_
#define ORVANTA_PLATFORM_STORE_LAYOUT_UNWRITTEN_PAGES_H_

#include <cstdint>

#include "platform/store/layout/data_file.h"

namespace orvanta::store {

// Whether every page from `file_pages` up to `meta`'s last page in use is listed in `meta`'s
// free-page tree, read with pread from the file open as `fd` (whose first `file_pages` pages it
// holds). False, too, when the tree cannot be read or lies partly past the file's end.
bool PagesPastTheEndAreFree(int fd, const MetaPage& meta, std::uint64_t file_pages);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_LAYOUT_UNWRITTEN_PAGES_H_
