// Each removal of the key object commits once, however much it removes, and one that removes
// nothing commits nothing: on the machine hive every commit also publishes a copy for its readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "orvanta/regkey.h"
#include "tests/registry/key_test.h"
#include "tests/support/commit_count.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

class RemovalCommitsTest : public KeyTest {
 protected:
  // Forty values in the key, and three sub-trees of a key with a value each.
  void Seed() const {
    for (int i = 0; i < 40; ++i) {
      std::wstring name = L"Value" + std::to_wstring(i);
      ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, path_, name.c_str(), REG_SZ, TextBytes(name)),
                ERROR_SUCCESS);
    }
    for (const wchar_t* sub : {L"\\One\\Two", L"\\Three\\Four", L"\\Five"}) {
      ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, path_ + sub, L"v", REG_SZ, TextBytes(L"x")),
                ERROR_SUCCESS);
    }
  }

  const std::wstring path_ = Product(L"Removals");
};

TEST_F(RemovalCommitsTest, EachRemovalCommitsOnceOrNotAtAll) {
  struct Case {
    const char* what;
    std::function<int(CKRegKey&)> call;
    int result;
    std::uint64_t commits;
  } const cases[] = {
      {"DeleteAll of forty values and three sub-trees", [](CKRegKey& k) { return k.DeleteAll(); },
       1, 1},
      {"Delete of a sub-tree", [](CKRegKey& k) { return k.Delete(L"One"); }, 1, 1},
      {"Delete of a value", [](CKRegKey& k) { return k.Delete(L"Value7"); }, 1, 1},
      {"Delete of a name that is neither", [](CKRegKey& k) { return k.Delete(L"None"); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seed();
    CKRegKey key(HKEY_LOCAL_MACHINE, L"Removals", 0, 0);
    ASSERT_EQ(key.IsValid(), 1);
    CommitCount commits(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(c.call(key), c.result);
    EXPECT_EQ(commits.made(), c.commits);
  }
  // An empty key: DeleteAll has nothing to remove.
  CKRegKey key(HKEY_LOCAL_MACHINE, L"Removals", 0, 0);
  ASSERT_EQ(key.DeleteAll(), 1);
  CommitCount commits(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(key.DeleteAll(), 1);
  EXPECT_EQ(commits.made(), 0u);
}

}  // namespace
}  // namespace orvanta::testing
