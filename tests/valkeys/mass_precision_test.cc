// The mass precision setting lies in the record-key layout of an integer value key: a CIntValKey
// edits the very value that the settings functions read and write, together with its limits.
#include <gtest/gtest.h>

#include "orvanta/settings.h"
#include "orvanta/valkeys.h"
#include "tests/valkeys/valkey_test.h"

namespace orvanta::testing {
namespace {

class MassPrecisionTest : public KeyTest {};

TEST_F(MassPrecisionTest, AnIntegerValueKeyAndTheSettingFunctionsShareOneValue) {
  int precision = -1;
  EXPECT_EQ(GetOrvantaMassPrecision(precision), 0);
  EXPECT_EQ(precision, 2);

  CKRegKey global(HKEY_CURRENT_USER, L"Global", 1, 0);
  {
    CIntValKey key(global, L"", L"Mass Precision", 0, 1);
    ASSERT_EQ(key.IsValid(), 1);
    key.Validation.Minimum = 0;
    key.Validation.Maximum = 6;
    key.Validation.Default = 4;
  }  // saved on destruction
  EXPECT_EQ(GetOrvantaMassPrecision(precision), 1);
  EXPECT_EQ(precision, 4);

  ASSERT_EQ(SetOrvantaMassPrecision(5), 1);
  CIntValKey key(global, L"", L"Mass Precision", 0, 0);
  EXPECT_EQ(key.Validation.Default, 5);
  EXPECT_EQ(key.Validation.Minimum, 0);
  EXPECT_EQ(key.Validation.Maximum, 6);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Global\\Mass Precision"), L"Default"), L"5");
}

}  // namespace
}  // namespace orvanta::testing
