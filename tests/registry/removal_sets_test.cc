// Delete and DeleteAll as one set of changes each: one that fails part-way leaves everything it
// would have removed in place, and a key held open for reading refuses them whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/registry/key_test.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// A key with three values and two sub-trees, each sub-key with a value of its own.
class RemovalSetTest : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    for (const wchar_t* sub : {L"", L"\\One", L"\\One\\Two", L"\\One\\Four", L"\\Three"}) {
      for (const wchar_t* name : {L"a", L"b", L"c"}) {
        ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + sub, name, REG_SZ, TextBytes(name)),
                  ERROR_SUCCESS);
      }
    }
  }

  Snapshot Stored() const { return TakeSnapshot(HKEY_CURRENT_USER, path_); }

  const std::wstring path_ = Product(L"Removals");
  CKRegKey key_{HKEY_CURRENT_USER, L"Removals", 1, 0};
};

TEST_F(RemovalSetTest, ARemovalThatFailsPartWayLeavesEveryValueAndSubKeyInPlace) {
  struct Case {
    const char* what;
    std::function<int(CKRegKey&)> call;
    Operation failing;
    int nth;  // the nth call of `failing` from the start of the call fails, and only that one
  } const cases[] = {
      {"DeleteAll, its first sub-tree", [](CKRegKey& k) { return k.DeleteAll(); },
       Operation::kDeleteKey, 1},
      {"DeleteAll, its second sub-tree", [](CKRegKey& k) { return k.DeleteAll(); },
       Operation::kDeleteKey, 2},
      {"DeleteAll, its first value", [](CKRegKey& k) { return k.DeleteAll(); },
       Operation::kDeleteValue, 1},
      {"DeleteAll, its last value", [](CKRegKey& k) { return k.DeleteAll(); },
       Operation::kDeleteValue, 3},
      {"Delete of a sub-tree", [](CKRegKey& k) { return k.Delete(L"One"); }, Operation::kDeleteKey,
       1},
  };
  const Snapshot before = Stored();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::testing::BeforeCall(c.failing, c.nth,
                               [&] { store::testing::FailNext(c.failing, ERROR_WRITE_FAULT); });
    EXPECT_EQ(c.call(key_), 0);
    store::testing::ClearFaults();
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(key_.IsValid(), 1);
    EXPECT_EQ(HeldHandles(), 0);
  }
}

// The removals need the handle's right to change the key, as each of them made on the handle would:
// a key held open for reading keeps all of what they would remove, and stays open and valid.
TEST_F(RemovalSetTest, RemovalsOnAKeyHeldOpenForReadingAreRefusedWhole) {
  const Snapshot before = Stored();
  ASSERT_EQ(key_.Open(KEY_READ), 1);
  struct Case {
    const char* what;
    std::function<int()> call;
  } const cases[] = {
      {"Delete of a value", [&] { return key_.Delete(L"a"); }},
      {"Delete of a sub-tree", [&] { return key_.Delete(L"One"); }},
      {"DeleteAll", [&] { return key_.DeleteAll(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(key_.IsValid(), 1);
    EXPECT_EQ(HeldHandles(), 1);
  }
  EXPECT_EQ(key_.Close(), 1);
  // Closed again, the key is opened for writing by the call itself.
  EXPECT_EQ(key_.DeleteAll(), 1);
  const Snapshot emptied = {{path_, {}}};
  EXPECT_EQ(Stored(), emptied);
}

}  // namespace
}  // namespace orvanta::testing
