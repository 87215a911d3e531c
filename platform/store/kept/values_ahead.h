// The values of a few keys, read ahead whole (ReadValuesAhead), kept per thread for as long as the
// hive stays unchanged. A key's values read ahead answer every read of a value of that key in the
// same state, a name that is not among them included; none does while kept answers are switched
// off (answer_keeping.h).
#ifndef ORVANTA_PLATFORM_STORE_KEPT_VALUES_AHEAD_H_
#define ORVANTA_PLATFORM_STORE_KEPT_VALUES_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "orvanta/platform.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/kept/lookup_cache.h"
#include "platform/store/tx/name_list.h"
#include "platform/store/tx/tx.h"

namespace orvanta::store {

// Keys with more values than this are not read ahead.
inline constexpr std::size_t kValuesAheadLimit = 256;

class KeyValues {
 public:
  // A value with its name as the UTF-16LE bytes that the store holds; one larger than
  // kCachedValueLimit is listed but not held, and a read of it looks the store up.
  void Add(const unsigned char* name, std::size_t name_bytes, const ValueView& value);
  // Empties it, keeping its memory for the next key.
  void Clear();

  enum class Answer { kHeld, kMissing, kUnheld };
  // The value of `name`, compared as the store compares names.
  Answer Find(std::u16string_view name, CachedValue* value) const;

 private:
  struct Entry {
    bool held;
    DWORD type;
    std::size_t offset;
    std::size_t size;
  };
  NameList names_;
  std::vector<Entry> entries_;
  std::vector<BYTE> data_;
};

// Whether this thread holds the values of `key` as of `state`.
bool HasValuesAhead(Root root, HiveState state, std::uint64_t key);

// Reads the values of `key` ahead in `tx`, when it sees `state` (the hive open) and the key has
// at most kValuesAheadLimit values; a key with more is left to be looked up value by value. Fails
// as a read of the key does.
LONG ReadValuesAheadIn(Tx& tx, Root root, HiveState state, std::uint64_t key);
// The value of `name` of `key` as read ahead in `state`; false when that key's values are not held
// for that state, or that value is too large to have been held.
bool FindValueAhead(Root root, HiveState state, std::uint64_t key, std::u16string_view name,
                    CachedValue* value);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_KEPT_VALUES_AHEAD_H_
