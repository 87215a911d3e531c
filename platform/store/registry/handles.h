// Key handles: what an HKEY stands for, and the table that tells real handles from garbage.
//
// An HKEY other than the two roots is a token (slot index and generation) into a process-wide
// table, so that a closed, stale or made-up handle is refused with ERROR_INVALID_HANDLE instead of
// being followed. A handle names its key by hive and key id, not by path: it keeps naming the same
// key while others are renamed around it, and fails with ERROR_KEY_DELETED once the key is gone.
#ifndef ORVANTA_PLATFORM_STORE_REGISTRY_HANDLES_H_
#define ORVANTA_PLATFORM_STORE_REGISTRY_HANDLES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orvanta/platform.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/tx/name_list.h"
#include "platform/store/tx/tx.h"

namespace orvanta::store {

// The names of a key's sub-keys or values read so far, kept between calls so that listing n
// names by index costs O(n); valid while the hive's state stays the one they were read in. That
// takes the environment as well as the version: a handle inherited through fork by a child that
// reads another environment (the published copies, once it dropped root) may meet the same number.
// While kept answers are switched off (answer_keeping.h), each call reads the names afresh.
struct Listing {
  bool started = false;
  std::uint64_t serial = 0;
  std::uint64_t version = 0;
  ListCursor cursor;
  // Made when the listing starts. Once complete it is never changed again, so that it can be
  // shared with the thread's cache of recent listings and with other handles of the same key.
  std::shared_ptr<NameList> names;
};

struct KeyHandle {
  KeyHandle(Root r, std::uint64_t key_id, REGSAM granted) : root(r), id(key_id), access(granted) {}

  const Root root;
  const std::uint64_t id;
  const REGSAM access;
  std::mutex mutex;  // guards the listings: a handle may be shared by threads, as on Windows
  Listing subkeys;
  Listing values;

  Listing& ListingOf(Table table) { return table == Table::kKeys ? subkeys : values; }
};

// A handle in use: it stays alive while any call holds it, even if another thread closes it
// meanwhile (that thread's close ends the handle for every later call).
using HandleRef = std::shared_ptr<KeyHandle>;

// The handle behind `key` (a root or a registered handle), or null.
HandleRef LookupHandle(HKEY key);

HKEY RegisterHandle(HandleRef handle);

// Ends a registered handle; false when `key` is none.
bool ReleaseHandle(HKEY key);

std::size_t RegisteredHandleCount();

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_REGISTRY_HANDLES_H_
