// A registry store in a fresh temporary folder, never the user's or the machine's own.
#ifndef ORVANTA_TESTS_SUPPORT_TEMP_STORE_H_
#define ORVANTA_TESTS_SUPPORT_TEMP_STORE_H_

#include <gtest/gtest.h>

#include <string>

namespace orvanta::testing {

// Points ORVANTA_REGISTRY at a new temporary folder for the life of the test, and removes the
// folder afterwards. Each test runs in its own process, so no hive is open yet when it starts.
class TempStoreTest : public ::testing::Test {
 protected:
  TempStoreTest();
  ~TempStoreTest() override;

  const std::string& store_folder() const { return folder_; }
  std::string machine_folder() const { return folder_ + "/machine"; }
  std::string user_folder() const { return folder_ + "/user"; }

 private:
  std::string folder_;
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_TEMP_STORE_H_
