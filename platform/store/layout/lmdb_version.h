// Whether the LMDB library that the process loaded writes the layout that data_file.h describes.
// The build checks the lmdb.h it compiles against, but the shared library found at run time may be
// of another version, and the store reads that layout itself (the meta pages before every opening,
// every page in orvreg check): a format it does not know would make every hive refuse to open, or
// be misread.
#ifndef ORVANTA_PLATFORM_STORE_LAYOUT_LMDB_VERSION_H_
#define ORVANTA_PLATFORM_STORE_LAYOUT_LMDB_VERSION_H_

#include <string>

#include "orvanta/platform.h"

namespace orvanta::store {

// What is wrong with LMDB version major.minor.patch loaded, one that LayoutKnows does not know.
std::string UnknownLmdbProblem(int major, int minor, int patch);

// ERROR_SUCCESS when LayoutKnows the loaded LMDB's version, else ERROR_BADDB with `problem`.
// The library is asked once per process.
LONG CheckLoadedLmdb(std::string* problem);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_LAYOUT_LMDB_VERSION_H_
