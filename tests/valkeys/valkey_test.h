// Shared pieces of the value-key tests: a fixture with a parent key object, the places of the own
// key and the record key in the store, and short forms for seeding and inspecting the record key
// without going through a value key.
#ifndef ORVANTA_TESTS_VALKEYS_VALKEY_TEST_H_
#define ORVANTA_TESTS_VALKEYS_VALKEY_TEST_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "orvanta/regkey.h"
#include "orvanta/valkeys.h"
#include "platform/registry.h"
#include "tests/registry/key_test.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {

// The value keys here are built as key(parent_, kOwnName, kRecordName, ...), so their own key is
// "Tests\Own" below the product key and their record key "Tests\Own\Rec".
inline constexpr wchar_t kOwnName[] = L"Own";
inline constexpr wchar_t kRecordName[] = L"Rec";

inline std::wstring OwnPath() { return Product(L"Tests\\Own"); }
inline std::wstring RecordPath() { return Product(L"Tests\\Own\\Rec"); }

// The bytes of a REG_MULTI_SZ holding `strings`.
inline Bytes MultiStringBytes(const std::vector<std::wstring>& strings) {
  Bytes bytes;
  for (const std::wstring& s : strings) {
    Bytes one = TextBytes(s);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The strings of REG_MULTI_SZ bytes (all of them, empty ones included, up to the closing zero).
inline std::vector<std::wstring> MultiStrings(const Bytes& bytes) {
  std::vector<std::wstring> strings(1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto unit = static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
    if (unit != L'\0') {
      strings.back() += unit;
    } else {
      strings.emplace_back();
    }
  }
  // Each string's terminator opened a new one; the list's closing zero opened two.
  strings.resize(strings.size() >= 2 ? strings.size() - 2 : 0);
  return strings;
}

// A fresh store with the parent key "Tests" made, no store handle left open at the end.
class ValKeyTest : public KeyTest {
 protected:
  // Stores a REG_SZ value in the record key, making the key.
  static void Seed(const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(WriteText(HKEY_CURRENT_USER, RecordPath().c_str(), name, text), ERROR_SUCCESS);
  }
  static void SeedList(const wchar_t* name, const std::vector<std::wstring>& strings) {
    ASSERT_EQ(
        StoreValue(HKEY_CURRENT_USER, RecordPath(), name, REG_MULTI_SZ, MultiStringBytes(strings)),
        ERROR_SUCCESS);
  }
  static void SeedAll(const std::map<std::wstring, std::wstring>& texts) {
    for (const auto& [name, text] : texts) Seed(name.c_str(), text);
  }

  // Every value of the record key, by name, as REG_SZ text; a value of another type shows as
  // "<type N>", and a missing record key as the one entry "<no key>". So {} says that the record
  // key exists and is empty.
  static std::map<std::wstring, std::wstring> StoredTexts() {
    if (!KeyExists(HKEY_CURRENT_USER, RecordPath())) return {{L"<no key>", L""}};
    std::map<std::wstring, std::wstring> texts;
    for (const std::wstring& name : StoredValueNames(HKEY_CURRENT_USER, RecordPath())) {
      Stored stored = StoredValue(HKEY_CURRENT_USER, RecordPath(), name.c_str());
      texts[name] = stored.type == REG_SZ
                        ? StoredText(HKEY_CURRENT_USER, RecordPath(), name.c_str())
                        : L"<type " + std::to_wstring(stored.type) + L">";
    }
    return texts;
  }

  // The strings of a REG_MULTI_SZ value of the record key, or {"<missing>"}.
  static std::vector<std::wstring> StoredList(const wchar_t* name) {
    Stored stored = StoredValue(HKEY_CURRENT_USER, RecordPath(), name);
    if (stored.status != ERROR_SUCCESS || stored.type != REG_MULTI_SZ) return {L"<missing>"};
    return MultiStrings(stored.data);
  }

  CKRegKey parent_{HKEY_CURRENT_USER, L"Tests", 1, 0};
};

// Pairs as (First, Second, Extra1, Extra2), for comparing a whole range list at once.
template <class T>
struct PairValues {
  T first;
  T second;
  int extra1 = 0;
  int extra2 = 0;
  bool operator==(const PairValues&) const = default;
};

template <class T>
void PrintTo(const PairValues<T>& pair, std::ostream* os) {
  *os << "(" << pair.first << ", " << pair.second << ", " << pair.extra1 << ", " << pair.extra2
      << ")";
}

template <class T>
std::vector<PairValues<T>> PairsOf(const KE_RngStruct<T>& ranges) {
  std::vector<PairValues<T>> pairs;
  for (INT_PTR i = 0; i < ranges.Pairs.GetSize(); ++i) {
    const KE_Pair<T>& p = ranges.Pairs[i];
    pairs.push_back({p.First, p.Second, p.Extra1, p.Extra2});
  }
  return pairs;
}

template <class T>
void SetPairs(KE_RngStruct<T>& ranges, const std::vector<PairValues<T>>& pairs) {
  ranges.Pairs.SetSize(static_cast<INT_PTR>(pairs.size()));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    KE_Pair<T>& p = ranges.Pairs[static_cast<INT_PTR>(i)];
    p.First = pairs[i].first;
    p.Second = pairs[i].second;
    p.Extra1 = pairs[i].extra1;
    p.Extra2 = pairs[i].extra2;
  }
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_VALKEYS_VALKEY_TEST_H_
