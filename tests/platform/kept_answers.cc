/*
 * Builds a small tree of keys, changes it from this process or a child process, and turns what a
 * reader finds into one string a test can compare. Layout, Look and kFirstLook have to agree on
 * every key and value that Look reads. ApplyInChild and TouchElsewhere send their changes through
 * the same Apply that serves this process. The last two helpers go round the registry calls and
 * work on the hive's LMDB files.
 */
#include "tests/platform/kept_answers.h"

#include <lmdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry.h"
#include "platform/store/records/change_records.h"
#include "platform/store/records/records.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {

using platform::Change;

const int kBigTreeKeys = static_cast<int>(store::kMaxChangedKeys) + 6;
const wchar_t kFirstLook[] = L"L:One,Two A:a D:d B:b";

std::wstring StatusOr(LONG status, const std::wstring& text) {
  return status == ERROR_SUCCESS ? text : L"#" + std::to_wstring(status);
}

Change Make(Change::Kind kind, const std::wstring& path, const std::wstring& name) {
  Change change;
  change.kind = kind;
  change.path = path;
  change.name = name;
  return change;
}

Change SetNamed(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  Change change = Make(Change::Kind::kSetValue, path, name);
  change.type = REG_SZ;
  change.data = TextBytes(text);
  return change;
}

Change SetText(const std::wstring& path, const std::wstring& text) {
  return SetNamed(path, L"v", text);
}

LONG Apply(const std::vector<Change>& changes, HKEY root) {
  return platform::ApplyChanges(root, changes);
}

int ApplyInChild(const std::vector<Change>& changes, HKEY root) {
  return RunInChild([changes, root] { return Apply(changes, root) == ERROR_SUCCESS ? 0 : 1; });
}

int TouchElsewhere(std::uint64_t times, HKEY root) {
  return RunInChild([times, root] {
    // The counter is the text written, so each commit of a run writes a different value; the first
    // failure ends the run with 1.
    for (std::uint64_t i = 0; i < times; ++i) {
      if (Apply({SetText(L"Elsewhere", std::to_wstring(i))}, root) != ERROR_SUCCESS) return 1;
    }
    return 0;
  });
}

std::vector<Change> Layout() {
  std::vector<Change> layout = {SetText(L"Kept\\A", L"a"), SetText(L"Kept\\L\\One", L"1"),
                                SetText(L"Kept\\L\\Two", L"2"), SetText(L"Kept\\P\\Deep", L"d"),
                                SetText(L"Kept\\Big\\K0", L"b")};
  // K0 already exists through its value, so the loop starts at 1 and Big ends up with kBigTreeKeys
  // keys, K0 included.
  for (int i = 1; i < kBigTreeKeys; ++i) {
    layout.push_back(Make(Change::Kind::kCreateKey, L"Kept\\Big\\K" + std::to_wstring(i)));
  }
  return layout;
}

// One statement each: the order of the operands of + is the compiler's.
std::wstring Look(HKEY root) {
  std::wstring seen = L"L:" + ListedSubKeys(root, L"Kept\\L");
  return seen + LookAtValues(root);
}

std::wstring LookAtValues(HKEY root) {
  std::wstring seen = L" A:" + Text(root, L"Kept\\A", L"v");
  seen += L" D:" + Text(root, L"Kept\\P\\Deep", L"v");
  seen += L" B:" + Text(root, L"Kept\\Big\\K0", L"v");
  return seen;
}

std::wstring Joined(LONG status, const std::vector<std::wstring>& names) {
  std::wstring joined;
  for (const std::wstring& name : names) joined += (joined.empty() ? L"" : L",") + name;
  // ERROR_NO_MORE_ITEMS is how a finished enumeration ends, so it counts as success: One and Two
  // give "One,Two". Any other failure gives "#" and its number, without the names.
  return StatusOr(status == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : status, joined);
}

namespace {

std::wstring Listed(HKEY root, const wchar_t* path,
                    LONG (*list)(HKEY, std::vector<std::wstring>*)) {
  HKEY key = nullptr;
  std::vector<std::wstring> names;
  LONG status = OpenKey(root, path, &key);
  if (status == ERROR_SUCCESS) {
    status = list(key, &names);
    RegCloseKey(key);
  }
  return Joined(status, names);
}

}  // namespace

std::wstring ListedSubKeys(HKEY root, const wchar_t* path) {
  return Listed(root, path, ListSubKeys);
}

std::wstring ListedValues(HKEY root, const wchar_t* path) { return Listed(root, path, ListValues); }

std::wstring Text(HKEY root, const wchar_t* path, const wchar_t* name) {
  std::wstring text;
  LONG status = ReadText(root, path, name, &text);
  return StatusOr(status, text);
}

int SetWithoutChangeRecord(const std::string& folder, const std::vector<std::u16string>& path,
                           const std::u16string& text) {
  return RunInChild([folder, path, text] {
    MDB_env* env = nullptr;
    MDB_txn* txn = nullptr;
    MDB_dbi db = 0;
    if (mdb_env_create(&env) || mdb_env_open(env, folder.c_str(), 0, 0600) ||
        mdb_txn_begin(env, nullptr, 0, &txn) || mdb_dbi_open(txn, nullptr, 0, &db)) {
      return 1;
    }
    // Each step looks up a name under the id of its parent, and the first eight bytes of the
    // record found are the id for the next step. Kept, A takes two lookups: root to Kept, then
    // Kept to A.
    std::uint64_t id = store::kRootKeyId;
    for (const std::u16string& name : path) {
      store::IndexKey key(store::Table::kKeys, id, name);
      MDB_val k{key.size(), const_cast<char*>(key.data())};
      MDB_val v;
      if (mdb_get(txn, db, &k, &v) || v.mv_size < 8) return 2;
      id = store::GetU64(v.mv_data);
    }
    store::IndexKey key(store::Table::kValues, id, u"v");
    // The data includes the terminating zero: u"ab" becomes three units, stored as six bytes.
    std::u16string terminated = text + u'\0';
    std::string record = store::WithChecksum(
        key.data(), key.size(),
        store::EncodeValueRecord(REG_SZ, u"v", terminated.data(), terminated.size() * 2));
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    MDB_val v{record.size(), record.data()};
    // Flags of 0 let the put replace a value that is already there; other processes see it only
    // once the commit succeeds.
    if (mdb_put(txn, db, &k, &v, 0) || mdb_txn_commit(txn)) return 3;
    mdb_env_close(env);
    return 0;
  });
}

bool RestoreFromCompactedCopy(const std::string& folder) {
  const std::string copy = folder + ".compacted";
  MDB_env* env = nullptr;
  bool copied = mkdir(copy.c_str(), 0700) == 0 && mdb_env_create(&env) == 0 &&
                mdb_env_open(env, folder.c_str(), MDB_RDONLY, 0600) == 0 &&
                mdb_env_copy2(env, copy.c_str(), MDB_CP_COMPACT) == 0;
  // LMDB wants the handle closed even when mdb_env_open failed, so the test is on env and not on
  // copied.
  if (env != nullptr) mdb_env_close(env);
  const std::string data = copy + "/data.mdb";
  // The copy sits beside the folder, so rename can put it over data.mdb in one step. rmdir needs
  // the directory emptied by that move, and a directory left behind would make the next mkdir
  // fail.
  return copied && chmod(data.c_str(), 0600) == 0 &&
         rename(data.c_str(), (folder + "/data.mdb").c_str()) == 0 && rmdir(copy.c_str()) == 0;
}

}  // namespace orvanta::testing
