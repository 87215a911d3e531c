// What recent lookups found, kept per thread for as long as it holds: the key that a path leads
// to, the value that a name holds, and the names that a key lists.
//
// Settings are read far more often than they change, and mostly by the same paths and names, so a
// repeated open, query or listing costs no transaction and no conversion. Every entry holds the
// hive's version (the id of its last committed transaction) that it was read in, and is used in a
// later one only when no commit in between changed the records of the key it is about
// (recent_commits.h), so it answers exactly as a lookup would. Paths and names are matched as the
// caller spelt them; another spelling is a miss that looks the store up. Every lookup misses while
// kept answers are switched off (answer_keeping.h).
#ifndef ORVANTA_PLATFORM_STORE_KEPT_LOOKUP_CACHE_H_
#define ORVANTA_PLATFORM_STORE_KEPT_LOOKUP_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "orvanta/platform.h"
#include "platform/store/engine/hive_state.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/records/records.h"
#include "platform/store/tx/name_list.h"

namespace orvanta::store {

// A key id found from `start` by `path`, or the status that said there is none.
bool FindCachedPath(Root root, HiveState state, std::uint64_t start, std::wstring_view path,
                    LONG* status, std::uint64_t* id);
void RememberPath(Root root, HiveState state, std::uint64_t start, std::wstring_view path,
                  LONG status, std::uint64_t id);
// The key that `path` led to from `start` in an earlier state of the same environment. Keys never
// move and their ids are never reused, so while that key still exists the path still leads to it:
// one check of the key stands in for a walk of the whole path after another process's commit.
bool FindEarlierPath(Root root, HiveState state, std::uint64_t start, std::wstring_view path,
                     std::uint64_t* id);

// A value of key `key` by `name`, or the status that said there is none.
struct CachedValue {
  LONG status;
  DWORD type;
  const BYTE* data;  // good until the next call on this thread
  std::size_t size;
};
bool FindCachedValue(Root root, HiveState state, std::uint64_t key, std::wstring_view name,
                     CachedValue* value);
// The name of the value that this thread last read from `key`, when it read it in an earlier state
// of the same environment: after another process's commit, the key's opening can read that value
// again in its own transaction, so that reading it next takes none.
bool FindEarlierValue(Root root, HiveState state, std::uint64_t key, std::wstring* name);
// Values larger than this are not kept.
inline constexpr std::size_t kCachedValueLimit = 1024;
void RememberValue(Root root, HiveState state, std::uint64_t key, std::wstring_view name,
                   LONG status, DWORD type, const BYTE* data, std::size_t size);

// The complete listing of key `key`'s sub-keys or values (Table::kKeys or Table::kValues), or
// null. A listing is shared, never changed once complete.
std::shared_ptr<NameList> FindCachedListing(Root root, HiveState state, std::uint64_t key,
                                            Table table);
void RememberListing(Root root, HiveState state, std::uint64_t key, Table table,
                     std::shared_ptr<NameList> names);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_KEPT_LOOKUP_CACHE_H_
