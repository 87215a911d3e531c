// The seven value-key classes. What they do lives once, in key_steps.h; the classes differ only
// in their record type, so their members are spelled out once here and stamped for each class.
#include "orvanta/valkeys.h"
#include "platform/failure_boundary.h"
#include "valkeys/key_steps.h"

namespace vk = orvanta::valkeys;

// Construction, assignment, destruction and Init, alike for every value key. The destructor calls
// the class's own Save by name: that is the Save the flag asks for, whatever a further derived
// class might do.
#define ORVANTA_VALUE_KEY_LIFE(Key)                                                            \
  Key::Key(int save_on_destroy) : CKRegKey(save_on_destroy) {}                                 \
  Key::Key(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create, \
           int save_on_destroy)                                                                \
      : CKRegKey(parent, key_name, create, save_on_destroy) {                                  \
    /* IsValid() tells the caller what came of it; without memory for the name, no Load */     \
    orvanta::AtBoundary([&] {                                                                  \
      SubKeyName = sub_key_name;                                                               \
      Load();                                                                                  \
    });                                                                                        \
  }                                                                                            \
  Key& Key::operator=(const Key& other) = default;                                             \
  Key::~Key() {                                                                                \
    if (save_on_destroy_) Key::Save();                                                         \
  }                                                                                            \
  int Key::Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name,        \
                int create) {                                                                  \
    return vk::InitKey(*this, parent, key_name, sub_key_name, create);                         \
  }

// Load and Save of a key whose record lives in its record key.
#define ORVANTA_STORED_VALUE_KEY(Key)                              \
  ORVANTA_VALUE_KEY_LIFE(Key)                                      \
  int Key::Load() { return vk::LoadKey(*this, save_on_destroy_); } \
  int Key::Save() { return vk::SaveKey(*this); }

ORVANTA_STORED_VALUE_KEY(CIntValKey)
ORVANTA_STORED_VALUE_KEY(CDoubleValKey)
ORVANTA_STORED_VALUE_KEY(CStringValKey)
ORVANTA_STORED_VALUE_KEY(CIntRangeValKey)
ORVANTA_STORED_VALUE_KEY(CDoubleRangeValKey)
ORVANTA_STORED_VALUE_KEY(KE_DoubleRangeValKey)

CIntValKey::CIntValKey(const CIntValKey& other) = default;
CDoubleValKey::CDoubleValKey(const CDoubleValKey& other) = default;
CStringValKey::CStringValKey(const CStringValKey& other) = default;

// The list key's record lives in memory only: Load and Save just check that the own key can be
// opened for reading and writing, and make no record key.
ORVANTA_VALUE_KEY_LIFE(CListValKey)
int CListValKey::Load() { return vk::TouchOwnKey(*this); }
int CListValKey::Save() { return vk::TouchOwnKey(*this); }

#undef ORVANTA_STORED_VALUE_KEY
#undef ORVANTA_VALUE_KEY_LIFE
