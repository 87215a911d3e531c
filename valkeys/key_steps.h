// The steps that every value key takes to load and save its record: open the own key for reading
// and writing, reach the record key below it, move the fields, close the own key again.
#ifndef ORVANTA_VALKEYS_KEY_STEPS_H_
#define ORVANTA_VALKEYS_KEY_STEPS_H_

#include "orvanta/regkey.h"
#include "orvanta/valkeys.h"
#include "platform/failure_boundary.h"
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

// Writes every field whatever the earlier writes gave. A scalar record always counts as written
// (its write results are not reported); a range record only when all of its limits were written
// (only then are its pairs written) and its pairs were not refused as too many.
template <class Record>
bool WriteRecord(CKRegKey& record_key, Record& record) {
  bool all_written = true;
  ForEachField(record, [&](const wchar_t* name, auto&& field) {
    if (!WriteField(record_key, name, field)) all_written = false;
  });
  if constexpr (requires { record.Ranges; }) {
    if (!all_written) return false;
    return SavePairs(record_key, record.Ranges);
  }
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

template <class Key>
int SaveKey(Key& key, int save_on_destroy) {
  return AtBoundary(0, [&] {
    if (!OpenOwnKey(key)) return 0;
    OwnKeyCloser own(key);
    CKRegKey record_key(key, key.SubKeyName, 1, save_on_destroy);
    bool written = WriteRecord(record_key, key.Validation);
    int closed = own.Close();
    return written && closed ? 1 : 0;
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
