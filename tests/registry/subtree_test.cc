// DeleteAll on the largest trees the store holds: as deep as keys may be, and wide.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "platform/store/tx/key_path.h"
#include "tests/registry/key_test.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

// The key below the product key that the trees grow under, and how many levels fit below it.
constexpr wchar_t kTreeKey[] = L"Tree";
constexpr std::size_t kTreeKeyDepth = 4;  // Software\Kelvane\Orvanta\Tree
constexpr std::size_t kDeepest = store::kMaxKeyDepth - kTreeKeyDepth;

// A chain of `levels` keys below `path`, made in one call, with a value at its top and its end.
void GrowChain(const std::wstring& path, std::size_t levels) {
  std::wstring chain = path;
  for (std::size_t i = 0; i < levels; ++i) chain += L"\\Level";
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, chain, L"end", REG_SZ, TextBytes(L"x")), ERROR_SUCCESS);
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path + L"\\Level", L"top", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
}

// `count` sub-keys below `path`, each with a value and a sub-key of its own.
void GrowWide(const std::wstring& path, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::wstring child = path + L"\\Child" + std::to_wstring(i);
    ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, child + L"\\Leaf", L"v", REG_SZ, TextBytes(L"x")),
              ERROR_SUCCESS);
    ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, child, L"v", REG_SZ, TextBytes(L"x")), ERROR_SUCCESS);
  }
}

struct Shape {
  const char* what;
  std::function<void(const std::wstring&, std::size_t)> grow;
  std::size_t size;     // the largest size the test uses
  bool own_names_grow;  // the key's own sub-keys grow with the size (a chain has one at any depth)
};

const Shape kShapes[] = {
    {"deepest chain", GrowChain, kDeepest, false},
    {"wide tree", GrowWide, 512, true},
};

class DeleteAllTest : public KeyTest {
 protected:
  // Grows `shape` at `size` below the key, empties the key and checks that nothing is left;
  // returns how many registry calls DeleteAll made.
  std::size_t DeleteAllOf(const Shape& shape, std::size_t size) {
    shape.grow(path_, size);
    if (HasFatalFailure()) return 0;
    std::size_t before = store::testing::OperationCount();
    EXPECT_EQ(key_.DeleteAll(), 1);
    std::size_t calls = store::testing::OperationCount() - before;
    EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{});
    EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{});
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, path_));
    EXPECT_EQ(key_.IsValid(), 1);
    EXPECT_EQ(HeldHandles(), 0);
    return calls;
  }

  const std::wstring path_ = Product(kTreeKey);
  CKRegKey key_{HKEY_CURRENT_USER, kTreeKey, 1, 0};
};

TEST_F(DeleteAllTest, LeavesNothingBelowTheKeyOfTheDeepestChainOrAWideTree) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    ASSERT_EQ(key_.WriteStr(L"own", L"x"), 1);
    DeleteAllOf(shape, shape.size);
  }
}

// Twice the keys cost at most twice the calls (the key's own part counts once in both). Each of
// the key's own names is a change of the set, so more of them cost more; what lies below a
// sub-key costs the same calls wherever it lies (on Windows the set reads it, to put it back on a
// failure; the store removes it inside the change).
TEST_F(DeleteAllTest, CallsGrowLinearlyWithTheKeysRemoved) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    std::size_t half = DeleteAllOf(shape, shape.size / 2);
    std::size_t whole = DeleteAllOf(shape, shape.size);
    if (shape.own_names_grow) {
      EXPECT_GT(whole, half);
    }
    EXPECT_LE(whole, 2 * half);
  }
}

}  // namespace
}  // namespace orvanta::testing
