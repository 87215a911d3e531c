// The steps that every value key takes to load and save its record: open the own key for reading
// and writing, reach the record key below it, move the fields, close the own key again.
#ifndef ORVANTA_VALKEYS_KEY_STEPS_H_
#define ORVANTA_VALKEYS_KEY_STEPS_H_

#include <optional>

#include "orvanta/regkey.h"
#include "orvanta/valkeys.h"
#include "platform/failure_boundary.h"
#include "registry/value_writes.h"
#include "valkeys/range_list.h"
#include "valkeys/record_fields.h"

namespace orvanta::valkeys {

inline constexpr DWORD kOwnKeyAccess = KEY_READ | KEY_WRITE;

// Closes the own key on every way out, a thrown range list included.
class OwnKeyCloser {
 public:
  explicit OwnKeyCloser(CKRegKey& key) : key_(key) {}
  OwnKeyCloser(const OwnKeyCloser&) = delete;
  OwnKeyCloser& operator=(const OwnKeyCloser&) = delete;
  ~OwnKeyCloser() {
    if (armed_) key_.Close();
  }

  // Closes now and returns the result of the close.
  int Close() {
    armed_ = false;
    return key_.Close();
  }

 private:
  CKRegKey& key_;
  bool armed_ = true;
};

// Opens the own key for reading and writing. A key that is not valid is refused before the store
// is asked: its Close would refuse too, and the handle would stay held.
inline bool OpenOwnKey(CKRegKey& key) { return key.IsValid() && key.Open(kOwnKeyAccess); }

template <class Record>
void ReadRecord(CKRegKey& record_key, Record& record) {
  ForEachField(record,
               [&](const wchar_t* name, auto&& field) { ReadField(record_key, name, field); });
  if constexpr (requires { record.Ranges; }) LoadPairs(record_key, record.Ranges);
}

// Adds every field to the writes of the record key, and a range record's pairs (see AddPairs):
// false when its pairs are too many to be stored, and then the limits alone are written.
template <class Record>
bool AddRecord(Record& record, registry::ValueWrites& writes) {
  ForEachField(record, [&](const wchar_t* name, auto&& field) { AddField(writes, name, field); });
  if constexpr (requires { record.Ranges; }) return AddPairs(record.Ranges, writes);
  return true;
}

// Each step below is the whole of an exported member, so memory that runs out fails it (0). A
// load that runs out of memory may have read some fields and not others.
//
// `Key` is a value key class with Validation and SubKeyName; `save_on_destroy` is its flag, which
// the temporary record key object carries as well.
template <class Key>
int LoadKey(Key& key, int save_on_destroy) {
  return AtBoundary(0, [&] {
    if (!OpenOwnKey(key)) return 0;
    OwnKeyCloser own(key);
    CKRegKey record_key(key, key.SubKeyName, 1, save_on_destroy);  // made when missing
    ReadRecord(record_key, key.Validation);
    return own.Close();
  });
}

// The record is written as one set of changes, its record key made with it when missing: all of
// it or none, in one commit. A scalar record's result does not report it (1: the own key opened
// and closed); a range record's does, and that its pairs were not refused as too many.
template <class Key>
int SaveKey(Key& key) {
  return AtBoundary(0, [&] {
    if (!OpenOwnKey(key)) return 0;
    OwnKeyCloser own(key);
    std::optional<registry::ValueWrites> writes = registry::ValueWrites::Below(key, key.SubKeyName);
    bool whole = writes.has_value() && AddRecord(key.Validation, *writes);
    bool written = writes.has_value() && writes->Apply() == ERROR_SUCCESS;
    int closed = own.Close();
    if constexpr (requires { key.Validation.Ranges; }) return whole && written && closed ? 1 : 0;
    return closed;
  });
}

// For a key that stores nothing: open the own key and close it again.
inline int TouchOwnKey(CKRegKey& key) {
  if (!OpenOwnKey(key)) return 0;
  return key.Close();
}

template <class Key>
int InitKey(Key& key, CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name,
            int create) {
  return AtBoundary(0, [&] {
    key.SubKeyName = sub_key_name;
    if (!key.CKRegKey::Init(parent, key_name, create)) return 0;
    return key.Load();
  });
}

}  // namespace orvanta::valkeys

#endif  // ORVANTA_VALKEYS_KEY_STEPS_H_
