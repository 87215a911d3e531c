// A reader of the machine hive's published copies whose copy a writer rewrites in place while it
// reads: what it read meanwhile counts for nothing, and it reads again from the copy now current.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/registry_changes.h"
#include "platform/store/engine/hive.h"
#include "platform/store/records/records.h"
#include "platform/store/tx/key_path.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

const wchar_t kKey[] = L"Software\\Kelvane\\Pair";

// A and B of the key, written together: one commit and one publication.
LONG WritePair(const std::wstring& text) {
  using Kind = platform::Change::Kind;
  return platform::ApplyChanges(HKEY_LOCAL_MACHINE, {{Kind::kSetValue, kKey, L"A", REG_SZ,
                                                      TextBytes(text)},
                                                     {Kind::kSetValue, kKey, L"B", REG_SZ,
                                                      TextBytes(text)}});
}

// Value `name` of the key as `tx` sees it, or how reading it failed.
std::wstring ValueIn(store::Tx& tx, const wchar_t* name) {
  store::KeyPath path;
  store::Utf16Name value_name;
  std::uint64_t key = 0;
  store::ValueView value{};
  LONG status = store::KeyPath::Parse(kKey, &path);
  if (status == ERROR_SUCCESS) status = tx.Resolve(store::kRootKeyId, path, &key);
  if (status == ERROR_SUCCESS) status = store::ParseValueName(name, &value_name);
  if (status == ERROR_SUCCESS) status = tx.GetValue(key, value_name.view(), &value);
  if (status != ERROR_SUCCESS) return L"error " + std::to_wstring(status);
  if (value.size < sizeof(wchar_t)) return L"";
  std::u16string units(reinterpret_cast<const char16_t*>(value.data), value.size / 2 - 1);
  return std::wstring(units.begin(), units.end());
}

class CopyRewriteTest : public TempStoreTest {};

// Publications come between the reads of A and B in one read of a user who reads the copies. One
// leaves the copy being read alone: the read stands, a whole state a moment old. The second
// rewrites that copy: the read is made again, whole, and finds the pair of the last one.
TEST_F(CopyRewriteTest, ReadIsMadeAgainWholeOnlyWhenItsCopyWasRewritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to a user who reads the copies";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::vector<std::wstring> between;  // the pairs written while the read waits
    const wchar_t* found;               // the pair that the read returns
    int reads;                          // times its body ran
  } const cases[] = {
      {"one publication", {L"second"}, L"first", 1},
      {"two publications", {L"second", L"third"}, L"third", 2},
      {"three publications", {L"second", L"third", L"fourth"}, L"fourth", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(WritePair(L"first"), ERROR_SUCCESS);
    int ask[2];
    int told[2];
    ASSERT_EQ(pipe(ask), 0);
    ASSERT_EQ(pipe(told), 0);
    pid_t reader = StartChild([&] {
      if (!DropRoot()) return 100;
      int reads = 0;
      std::wstring a, b;
      LONG status = store::Hive::Of(store::Root::kMachine).Read([&](store::Tx& tx) {
        a = ValueIn(tx, L"A");
        char signal = 'x';
        if (++reads == 1 && (write(ask[1], &signal, 1) != 1 || read(told[0], &signal, 1) != 1)) {
          return ERROR_WRITE_FAULT;
        }
        b = ValueIn(tx, L"B");
        return ERROR_SUCCESS;
      });
      if (status != ERROR_SUCCESS) return 101;
      if (a != c.found || b != c.found) return 102;
      if (reads != c.reads) return 103;
      // And the next call sees the last pair.
      std::wstring now;
      return ReadText(HKEY_LOCAL_MACHINE, kKey, L"B", &now) == ERROR_SUCCESS &&
                     now == c.between.back()
                 ? 0
                 : 104;
    });
    char signal = 0;
    ASSERT_EQ(read(ask[0], &signal, 1), 1);
    for (const std::wstring& text : c.between) EXPECT_EQ(WritePair(text), ERROR_SUCCESS);
    ASSERT_EQ(write(told[1], &signal, 1), 1);
    EXPECT_EQ(WaitForChild(reader), 0);
    for (int fd : {ask[0], ask[1], told[0], told[1]}) close(fd);
  }
}

}  // namespace
}  // namespace orvanta::testing
