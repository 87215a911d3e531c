// Validation records and the validated value keys.
//
// A validation record describes one setting: its value, the limits an application applies to it
// (smallest and largest value, longest text, step or decimals) and, for range settings, the list
// of value pairs itself. The records are plain data: nothing here compares a value with a limit,
// clamps, sorts or refuses anything; the application that presents the setting does.
//
// A value key is a CKRegKey (its "own key") that also carries one record, in its public member
// Validation, and keeps it in a sub-key of the own key, the "record key", named by SubKeyName.
// Every stored field is one REG_SZ value of the record key:
//
//   CIntValKey       "Minimum" "Maximum" "Default" "Max Length" "Interval"     all "%d"
//   CDoubleValKey    "Minimum" "Maximum" "Default"                             "%g"
//                    "Max Length" "Precision"                                  "%d"
//   CStringValKey    "Default" (the text itself), "Max Length" ("%d")
//   CListValKey      nothing: its record lives in memory only, and no record key is made
//   CIntRangeValKey  "Min" "Max" "MaxLength" "Interval" "MaxPairs" "Pairs OK"  all "%d"
//   CDoubleRangeValKey, KE_DoubleRangeValKey
//                    "Min" "Max" ("%g"), "MaxLength" "Precision" "MaxPairs" "Pairs OK" ("%d")
//
// Note the two vocabularies: "Minimum"/"Maximum"/"Max Length" for the scalar keys, "Min"/"Max"/
// "MaxLength" for the range keys. A range key also stores its pairs: "Array Size" holds their
// number ("%d") and "Ranges" (REG_MULTI_SZ) two strings per pair, First then Second, in pair
// order, each "%d" or "%g". "%g" keeps six significant digits and writes a three-digit exponent
// (8000000.0 is stored as "8e+006"), so a double reads back rounded to six digits.
//
// Example: the per-user mass precision setting lives in "Default" of the record key
// "Global\Mass Precision", so a CIntValKey edits it together with its limits:
//
//   CKRegKey global(HKEY_CURRENT_USER, L"Global", 1, 0);
//   CIntValKey precision(global, L"", L"Mass Precision", 0, 0);  // own key: "Global" itself
//   precision.Validation.Maximum = 6;
//   precision.Save();
//
// Every int result is 1 for success and 0 for failure. Nothing here throws, except Load (and the
// constructor from a parent, which loads) of a range key, which throws the array's
// CInvalidArgException* for a malformed stored list; see CIntRangeValKey. Memory that runs out
// fails the call (0); a Load cut short so may have read some fields and not others, and a
// constructor leaves the key not valid or its record unloaded. A value key is used by
// one thread at a time; two value keys on one record key meet only in the store.
#ifndef ORVANTA_VALKEYS_H_
#define ORVANTA_VALKEYS_H_

#include <limits>

#include "orvanta/afx.h"
#include "orvanta/export.h"
#include "orvanta/regkey.h"

namespace orvanta {

// The most pairs a range key stores and loads. A larger "Array Size" can only come from a damaged
// or hostile record key, and would ask for more memory than any range setting needs.
inline constexpr int kMaxStoredPairs = 1000000;

}  // namespace orvanta

// ---------------------------------------------------------------------------------------------
// Range pairs

// One pair of a range list, over T = int or double. Extra1 and Extra2 are never stored; they are
// zeroed by the constructors and copied with the pair.
template <class T>
class ORVANTA_TEMPLATE_API KE_Pair : public CObject {
 public:
  KE_Pair() = default;
  KE_Pair(T first, T second) : First(first), Second(second) {}
  KE_Pair(const KE_Pair&) = default;
  KE_Pair& operator=(const KE_Pair&) = default;
  ~KE_Pair() override = default;

  T First = 0;
  T Second = 0;
  int Extra1 = 0;
  int Extra2 = 0;
};

// The range list of a range record: Pairs, in order. The single Pair is zero after construction
// and nothing here reads, writes or copies it afterwards.
template <class T>
class ORVANTA_TEMPLATE_API KE_RngStruct : public CObject {
 public:
  KE_RngStruct() = default;
  KE_RngStruct(const KE_RngStruct&) = delete;
  KE_RngStruct& operator=(const KE_RngStruct&) = delete;
  ~KE_RngStruct() override = default;

  KE_Pair<T> Pair;
  CArray<KE_Pair<T>, KE_Pair<T>&> Pairs;
};

// ---------------------------------------------------------------------------------------------
// Validation records. Each default constructor sets the defaults shown; fields are in this order.

// The record of CIntValKey.
struct ORVANTA_API IntValidation {
  IntValidation();
  IntValidation(const IntValidation& other);
  IntValidation& operator=(const IntValidation& other);

  int Minimum = (std::numeric_limits<int>::min)();
  int Maximum = (std::numeric_limits<int>::max)();
  int Default = 0;
  int MaxLength = 11;  // the length of INT_MIN written in decimal
  int Interval = 1;
};

// The record of CDoubleValKey. The limits default to the lowest and the largest finite double;
// stored, they become "-1.79769e+308" and "1.79769e+308" and load back as those six digits.
struct ORVANTA_API DoubleValidation {
  DoubleValidation();
  DoubleValidation(const DoubleValidation& other);
  DoubleValidation& operator=(const DoubleValidation& other);

  double Minimum = std::numeric_limits<double>::lowest();
  double Maximum = (std::numeric_limits<double>::max)();
  double Default = 0.0;
  int MaxLength = 9;
  int Precision = 2;  // digits after the decimal point
};

// The record of CStringValKey.
struct ORVANTA_API StringValidation {
  StringValidation();
  StringValidation(const StringValidation& other);
  StringValidation& operator=(const StringValidation& other);
  ~StringValidation();

  int MaxLength = 50;
  CString Default;
};

// The record of CListValKey. It holds an array, so it is copied by assignment only.
struct ORVANTA_API ListValidation {
  ListValidation();
  ListValidation(const ListValidation&) = delete;
  ListValidation& operator=(const ListValidation& other);
  ~ListValidation();

  CStringArray List;
  int MaxLength = 50;
  CString Default;
};

// The record of CIntRangeValKey. Assignment copies the limits and makes the target's Pairs a copy
// of the source's, all four fields of every pair; the target's single Pair keeps what it held.
// Copied by assignment only.
struct ORVANTA_API IntRangeValidation {
  IntRangeValidation();
  IntRangeValidation(const IntRangeValidation&) = delete;
  IntRangeValidation& operator=(const IntRangeValidation& other);
  ~IntRangeValidation();

  int Min = (std::numeric_limits<int>::min)();
  int Max = (std::numeric_limits<int>::max)();
  KE_RngStruct<int> Ranges;
  int MaxLength = 11;
  int Interval = 1;
  int MaxPairs = 1;
  int PairsOK = 1;  // non-zero when pairs are accepted
};

// The record of CDoubleRangeValKey; assignment as for IntRangeValidation.
struct ORVANTA_API DoubleRangeValidation {
  DoubleRangeValidation();
  DoubleRangeValidation(const DoubleRangeValidation&) = delete;
  DoubleRangeValidation& operator=(const DoubleRangeValidation& other);
  ~DoubleRangeValidation();

  double Min = std::numeric_limits<double>::lowest();
  double Max = (std::numeric_limits<double>::max)();
  KE_RngStruct<double> Ranges;
  int MaxLength = 9;
  int Precision = 2;
  int MaxPairs = 1;
  int PairsOK = 1;
};

// The record of KE_DoubleRangeValKey: a type of its own with exactly the fields, defaults and
// behaviour of DoubleRangeValidation. Neither converts to the other.
struct ORVANTA_API KE_DoubleRangeValidation {
  KE_DoubleRangeValidation();
  KE_DoubleRangeValidation(const KE_DoubleRangeValidation&) = delete;
  KE_DoubleRangeValidation& operator=(const KE_DoubleRangeValidation& other);
  ~KE_DoubleRangeValidation();

  double Min = std::numeric_limits<double>::lowest();
  double Max = (std::numeric_limits<double>::max)();
  KE_RngStruct<double> Ranges;
  int MaxLength = 9;
  int Precision = 2;
  int MaxPairs = 1;
  int PairsOK = 1;
};

// ---------------------------------------------------------------------------------------------
// Value keys
//
// Every value key class X below has the same members:
//
//   X(int save_on_destroy = 0)
//       An unset key object (not valid) with the record's defaults and an empty SubKeyName. The
//       store is not touched.
//
//   X(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create,
//     int save_on_destroy)
//       The own key is `key_name` below `parent`, looked for and, with `create` set, created when
//       missing, as CKRegKey's parent-based constructor does. The record gets its defaults,
//       SubKeyName becomes `sub_key_name`, and then Load runs; its result is not reported, but
//       IsValid() tells afterwards whether the own key was found or created.
//
//   int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create)
//       SubKeyName becomes `sub_key_name` whatever happens next. Then CKRegKey's parent-based
//       Init; if it returns 0 (an invalid parent, or a missing own key without `create`), 0 and
//       the record is untouched. Otherwise the result of Load. The record is not reset first, so
//       fields that the new record key lacks keep what they held. The save-on-destroy flag stays.
//
//   int Load()
//       Opens the own key for reading and writing (a key the caller holds open counts as opened),
//       creates the record key if it is missing, reads the stored fields into the record and
//       closes the own key again, also when the caller had opened it. A missing value leaves its
//       field as it was; a text without a number reads as 0. 0 when the own key cannot be opened
//       for reading and writing, and then nothing is read; otherwise the result of the close.
//
//   virtual int Save()
//       As Load, writing every stored field. The fields are written together, with the record
//       key when it is missing: all of them or none, in one commit (on Windows, whose registry
//       has no transaction, one after another, those written before a failure put back). The
//       result does not report the writes (the range keys excepted, see there): 1 says that the
//       own key was opened and closed. 0, and nothing written, for a key that is not valid.
//
//   ~X()
//       When the save-on-destroy flag is non-zero, Save runs first (its result is ignored).
//
//   Assignment (and, where there is one, the copy constructor) copies the key part as CKRegKey
//   does (the target holds no handle, takes the flags, the save-on-destroy flag included, and a
//   deep copy of the parent chain), then the record and SubKeyName. Neither loads nor saves; two
//   copies whose save-on-destroy flag is set both save when destroyed, and the later save wins.
//
// States. A failed read-write open makes the value key not valid (or, when an ancestor refused,
// the copy of that ancestor in its parent chain), so Load and Save then return 0 until the next
// Init. A value key is of use only to a user who may write its own key: for a user who may only
// read it, construction finds the key but its Load fails, and the record keeps its defaults.
//
// The operations of CKRegKey remain available on a value key; they act on its own key.

// An integer setting with its limits.
class ORVANTA_API CIntValKey : public CKRegKey {
 public:
  explicit CIntValKey(int save_on_destroy = 0);
  CIntValKey(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create,
             int save_on_destroy);
  CIntValKey(const CIntValKey& other);
  CIntValKey& operator=(const CIntValKey& other);
  ~CIntValKey() override;

  using CKRegKey::Init;
  int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create);
  int Load();
  int Save() override;

  IntValidation Validation;
  CString SubKeyName;
};

// A double setting with its limits.
class ORVANTA_API CDoubleValKey : public CKRegKey {
 public:
  explicit CDoubleValKey(int save_on_destroy = 0);
  CDoubleValKey(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create,
                int save_on_destroy);
  CDoubleValKey(const CDoubleValKey& other);
  CDoubleValKey& operator=(const CDoubleValKey& other);
  ~CDoubleValKey() override;

  using CKRegKey::Init;
  int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create);
  int Load();
  int Save() override;

  DoubleValidation Validation;
  CString SubKeyName;
};

// A text setting with its longest length. "Max Length" is read as text and taken as a decimal
// number: when it is missing or does not begin with one, MaxLength becomes 0 (so "0x10" gives 0,
// where a CIntValKey reads 16).
class ORVANTA_API CStringValKey : public CKRegKey {
 public:
  explicit CStringValKey(int save_on_destroy = 0);
  CStringValKey(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create,
                int save_on_destroy);
  CStringValKey(const CStringValKey& other);
  CStringValKey& operator=(const CStringValKey& other);
  ~CStringValKey() override;

  using CKRegKey::Init;
  int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create);
  int Load();
  int Save() override;

  StringValidation Validation;
  CString SubKeyName;
};

// A list of texts that lives in memory only: Load and Save open and close the own key for reading
// and writing, and touch neither the record nor the store. No copy constructor.
class ORVANTA_API CListValKey : public CKRegKey {
 public:
  explicit CListValKey(int save_on_destroy = 0);
  CListValKey(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create,
              int save_on_destroy);
  CListValKey(const CListValKey&) = delete;
  CListValKey& operator=(const CListValKey& other);
  ~CListValKey() override;

  using CKRegKey::Init;
  int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create);
  int Load();
  int Save() override;

  ListValidation Validation;
  CString SubKeyName;
};

// A list of integer pairs with its limits. No copy constructor.
//
// Save writes the six limit values and, when there is at least one pair, "Array Size" and
// "Ranges", all together: when any write fails none is made, and Save returns 0. With no pairs
// "Array Size" and "Ranges" stay as stored before, so a later Load brings the earlier pairs back.
// More than orvanta::kMaxStoredPairs pairs are not written either, since no Load could take them
// back: the limits alone are, and Save returns 0.
//
// Load reads the six limits, then "Array Size". Without it the pairs stay as they were and
// "Ranges" is not read. With it, Pairs takes that size (pairs below it keep their contents, new
// ones are zero) and pair j becomes the two numbers of strings 2j and 2j + 1 of "Ranges", with
// Extra1 and Extra2 0; pairs that "Ranges" does not reach keep what they had. The strings are read
// as decimal numbers (wcstol with base 10, so "12abc" is 12 and "0x1F" is 0) or as wcstod does.
// Load throws CInvalidArgException* (AfxThrowInvalidArgException), after closing the own key, for
// a negative "Array Size" or one above orvanta::kMaxStoredPairs, for an odd number of strings (once
// the last one has been read) and for more pairs than "Array Size" says (once both strings of the
// first surplus pair have been read); the pairs assigned before keep their new values. Thrown
// from the constructor, it ends the construction.
class ORVANTA_API CIntRangeValKey : public CKRegKey {
 public:
  explicit CIntRangeValKey(int save_on_destroy = 0);
  CIntRangeValKey(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name,
                  int create, int save_on_destroy);
  CIntRangeValKey(const CIntRangeValKey&) = delete;
  CIntRangeValKey& operator=(const CIntRangeValKey& other);
  ~CIntRangeValKey() override;

  using CKRegKey::Init;
  int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create);
  int Load();
  int Save() override;

  IntRangeValidation Validation;
  CString SubKeyName;
};

// A list of double pairs with its limits; Load and Save as for CIntRangeValKey, with "%g" texts
// and Precision in place of Interval. No copy constructor.
class ORVANTA_API CDoubleRangeValKey : public CKRegKey {
 public:
  explicit CDoubleRangeValKey(int save_on_destroy = 0);
  CDoubleRangeValKey(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name,
                     int create, int save_on_destroy);
  CDoubleRangeValKey(const CDoubleRangeValKey&) = delete;
  CDoubleRangeValKey& operator=(const CDoubleRangeValKey& other);
  ~CDoubleRangeValKey() override;

  using CKRegKey::Init;
  int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create);
  int Load();
  int Save() override;

  DoubleRangeValidation Validation;
  CString SubKeyName;
};

// CDoubleRangeValKey in every respect but its type: the same members, value names and text
// forms, so the two read and write each other's record keys. Neither derives from the other.
class ORVANTA_API KE_DoubleRangeValKey : public CKRegKey {
 public:
  explicit KE_DoubleRangeValKey(int save_on_destroy = 0);
  KE_DoubleRangeValKey(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name,
                       int create, int save_on_destroy);
  KE_DoubleRangeValKey(const KE_DoubleRangeValKey&) = delete;
  KE_DoubleRangeValKey& operator=(const KE_DoubleRangeValKey& other);
  ~KE_DoubleRangeValKey() override;

  using CKRegKey::Init;
  int Init(CKRegKey& parent, const wchar_t* key_name, const wchar_t* sub_key_name, int create);
  int Load();
  int Save() override;

  KE_DoubleRangeValidation Validation;
  CString SubKeyName;
};

#endif  // ORVANTA_VALKEYS_H_
