// A registry store that starts empty for the test, never the user's or the machine's own.
#ifndef ORVANTA_TESTS_SUPPORT_TEMP_STORE_H_
#define ORVANTA_TESTS_SUPPORT_TEMP_STORE_H_

#include <gtest/gtest.h>

#include <string>

namespace orvanta::testing {

// On Linux: points ORVANTA_REGISTRY at a new temporary folder for the life of the test, and
// removes the folder afterwards. Each test runs in its own process, so no hive is open yet when
// it starts.
//
// On Windows: redirects both roots of this process (RegOverridePredefKey) to scratch keys of the
// test's own below HKEY_CURRENT_USER\Software\Kelvane\OrvantaTests, emptied before and deleted
// after the test; the roots are given back at the end.
class TempStoreTest : public ::testing::Test {
 protected:
  TempStoreTest();
  ~TempStoreTest() override;

#if !defined(_WIN32)
  const std::string& store_folder() const { return folder_; }
  std::string machine_folder() const { return folder_ + "/machine"; }
  std::string user_folder() const { return folder_ + "/user"; }

 private:
  std::string folder_;
#endif
};

#if defined(_WIN32)
// Gives the roots back and removes this process's scratch keys, for a process that ends without
// destroying its test (see new_process.h).
void RemoveScratchKeys();

// Redirects both roots of this process to the scratch keys of the test process `test_process`, for
// a program that a test starts to work on the test's store (the tool). False when they cannot be.
bool UseScratchKeysOf(unsigned long test_process);
#endif

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_TEMP_STORE_H_
