// What the tests of answers kept across commits share: a reader's looks at a small tree, the
// commits other processes make, and writers and restores from outside the library.
#ifndef ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_H_
#define ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "orvanta/platform.h"
#include "platform/registry_changes.h"

namespace orvanta::testing {

// Keys in a tree that is larger than a change record lists.
extern const int kBigTreeKeys;

// An answer as a test compares it: the text, or "#" and the status that said there is none.
std::wstring StatusOr(LONG status, const std::wstring& text);

platform::Change Make(platform::Change::Kind kind, const std::wstring& path,
                      const std::wstring& name = L"");
platform::Change SetNamed(const std::wstring& path, const std::wstring& name,
                          const std::wstring& text);
// Sets `path`'s value "v".
platform::Change SetText(const std::wstring& path, const std::wstring& text);

LONG Apply(const std::vector<platform::Change>& changes, HKEY root = HKEY_CURRENT_USER);
// Applies `changes` in another process, in one commit; 0 when done.
int ApplyInChild(const std::vector<platform::Change>& changes, HKEY root = HKEY_CURRENT_USER);
// Commits in another process that change none of the keys the tests read, one commit each.
int TouchElsewhere(std::uint64_t times = 1, HKEY root = HKEY_CURRENT_USER);

// The tree that Look reads, as kFirstLook finds it.
std::vector<platform::Change> Layout();
extern const wchar_t kFirstLook[];
// What a reader finds, as a settings program reads it: a listing, a value, a value two levels
// down, a value inside a tree of kBigTreeKeys keys. Each through new handles; the listing first,
// since a listing reads what the commits since changed, which the reads of values after it use.
std::wstring Look(HKEY root = HKEY_CURRENT_USER);
// The values of Look alone, without its listing: they never read the change records themselves.
std::wstring LookAtValues(HKEY root = HKEY_CURRENT_USER);

// Names joined by commas, or the status.
std::wstring Joined(LONG status, const std::vector<std::wstring>& names);
std::wstring ListedSubKeys(HKEY root, const wchar_t* path);
std::wstring ListedValues(HKEY root, const wchar_t* path);
std::wstring Text(HKEY root, const wchar_t* path, const wchar_t* name);

// Sets the value "v" of the key at `path` of the hive in `folder` with LMDB alone, in another
// process, as a writer that keeps no change records (an earlier version) would; 0 when done.
int SetWithoutChangeRecord(const std::string& folder, const std::vector<std::u16string>& path,
                           const std::u16string& text);

// Replaces the hive in `folder` by a compacted copy of itself, as a restore from a backup made
// with LMDB's compacting copy would: the same records, the transaction ids started again at 1.
bool RestoreFromCompactedCopy(const std::string& folder);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_H_
