// Finding where a published copy is mapped from one of its pages gives the address that the
// process's own list of mappings gives.
#include "platform/store/published/map_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/registry_changes.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/published/published.h"
#include "platform/store/published/published_page.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

class MapStartTest : public TempStoreTest {};

TEST_F(MapStartTest, APublishedCopyIsFoundWhereItIsMapped) {
  struct Case {
    const char* what;
    int values;  // enough for a tree of several levels, whose first leaf is far into the file
  };
  for (const Case& c : {Case{"one value", 1}, Case{"a tree of several levels", 5000}}) {
    SCOPED_TRACE(c.what);
    std::vector<platform::Change> changes;
    for (int i = 0; i < c.values; ++i) {
      changes.push_back({platform::Change::Kind::kSetValue, L"Values " + std::to_wstring(i % 7),
                         std::to_wstring(i), REG_SZ, TextBytes(std::wstring(40, L'x'))});
    }
    ASSERT_EQ(platform::ApplyChanges(HKEY_LOCAL_MACHINE, changes), ERROR_SUCCESS);
    store::HiveFolder folder;
    std::string problem;
    ASSERT_EQ(folder.Open(store::LocateHive(store::Root::kMachine), false, &problem),
              ERROR_SUCCESS)
        << problem;
    store::PublishedPage page;
    ASSERT_EQ(page.Open(folder, false, &problem), ERROR_SUCCESS) << problem;
    const int current = store::CopyOf(store::PublicationOf(page.Sequence()));
    std::shared_ptr<store::PublishedCopy> copy;
    ASSERT_EQ(store::OpenPublishedCopy(folder, current, &copy, &problem), ERROR_SUCCESS)
        << problem;
    struct stat file;
    ASSERT_EQ(stat((machine_folder() + "/" + store::kCopyFiles[current]).c_str(), &file), 0);
    const char* mapped = store::MappingOf(store::IdOf(file));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(copy->begin, mapped);
  }
}

}  // namespace
}  // namespace orvanta::testing
