/*
 * CheckLoadedLmdb puts the version that mdb_version reports to LayoutKnows and, when it is
 * refused, has UnknownLmdbProblem word the message.
 */
#include "platform/store/layout/lmdb_version.h"

#include <lmdb.h>

#include "platform/store/layout/data_file.h"

namespace orvanta::store {
namespace {

struct LoadedLmdb {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

const LoadedLmdb& Loaded() {
  // Initialised once even when threads race here, so later calls reuse the first answer.
  static const LoadedLmdb loaded = [] {
    LoadedLmdb v;
    mdb_version(&v.major, &v.minor, &v.patch);
    return v;
  }();
  return loaded;
}

}  // namespace

std::string UnknownLmdbProblem(int major, int minor, int patch) {
  using std::to_string;
  return "the LMDB library loaded is version " + to_string(major) + "." + to_string(minor) + "." +
         to_string(patch) + ", whose data format the store does not know: it reads that of LMDB " +
         to_string(kLayoutLmdbMajor) + "." + to_string(kLayoutLmdbMinor) + ".x alone";
}

LONG CheckLoadedLmdb(std::string* problem) {
  const LoadedLmdb& v = Loaded();
  // `problem` is left untouched on success; the patch number is passed only to the message.
  if (LayoutKnows(v.major, v.minor)) return ERROR_SUCCESS;
  *problem = UnknownLmdbProblem(v.major, v.minor, v.patch);
  return ERROR_BADDB;
}

}  // namespace orvanta::store
