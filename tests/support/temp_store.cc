/*
 * The fixture's constructor makes the store's folder and publishes it before the test body runs;
 * its destructor deletes it.
 */
#include "tests/support/temp_store.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace orvanta::testing {

TempStoreTest::TempStoreTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  // On success mkdtemp has written the real name over the X's in pattern.
  folder_ = pattern;
  setenv("ORVANTA_REGISTRY", folder_.c_str(), 1);
}

TempStoreTest::~TempStoreTest() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace orvanta::testing
