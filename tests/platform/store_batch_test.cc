// A set of changes that does not fit the hive: none of it is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "platform/store/registry/batch.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using store::Change;
using Kind = store::Change::Kind;

class BatchTest : public TempStoreTest {};

TEST_F(BatchTest, FullHiveTakesNoneOfTheChanges) {
  store::testing::SetMapSize(256 * 1024);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, L"Software", L"v", L"before"), ERROR_SUCCESS);
  std::vector<Change> changes;
  // 100 values of 8 KiB come to 800 KiB, over three times the 256 KiB map, while each alone is far
  // smaller than it.
  for (int i = 0; i < 100; ++i) {
    changes.push_back({Kind::kSetValue, L"Software\\Bulk", L"v" + std::to_wstring(i), REG_BINARY,
                       Bytes(8 * 1024, 0x42)});
  }
  EXPECT_EQ(store::ApplyChanges(HKEY_LOCAL_MACHINE, changes), ERROR_DISK_FULL);
  HKEY key = nullptr;
  // Only the refused set names this key, so finding it would mean that some of its changes were
  // kept.
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, L"Software\\Bulk", &key), ERROR_FILE_NOT_FOUND);
  std::wstring text;
  // The earlier write was a call of its own: it must outlast the failure, and the hive must still
  // answer reads.
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, L"Software", L"v", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"before");
}

}  // namespace
}  // namespace orvanta::testing
