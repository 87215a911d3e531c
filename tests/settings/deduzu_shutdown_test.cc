// The Deduzu companion, the shutdown mode, and the machine-root write-backs for a caller that may
// not write the machine root.
#include <string>

#include "tests/settings/settings_test.h"

namespace orvanta::testing {
namespace {

// Checks which root each Deduzu setting belongs to, although the settings share one key path below
// both roots. Whether the target is installed and the processing mode go by the machine root; the
// instrument name and peak intensity are kept in the user root. Each test seeds the store, calls
// the settings functions, then reads the store back, so an unwanted write shows as well as a wrong
// answer.
class DeduzuTest : public SettingsTest {};

constexpr wchar_t kDeduzuKey[] = L"Software\\Flo-Tek\\Deduzu";
const Place kMachineDeduzu{HKEY_LOCAL_MACHINE, L"Deduzu\\Configuration"};
const Place kUserDeduzu{HKEY_CURRENT_USER, L"Deduzu\\Configuration"};

void MakeKey(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  ASSERT_EQ(CreateKey(root, path.c_str(), &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// The keys pile up from step to step, and each near miss must leave the answer at 0 before the
// exact machine key turns it to 1.
TEST_F(DeduzuTest, TargetIsInstalledOnlyWhenItsMachineKeyExists) {
  EXPECT_EQ(IsTargetInstalled(), 0);
  MakeKey(HKEY_CURRENT_USER, kDeduzuKey);
  EXPECT_EQ(IsTargetInstalled(), 0);
  MakeKey(HKEY_LOCAL_MACHINE, Product(kDeduzuKey));  // below the product key: not it
  EXPECT_EQ(IsTargetInstalled(), 0);
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\Flo-Tek");
  EXPECT_EQ(IsTargetInstalled(), 0);
  MakeKey(HKEY_LOCAL_MACHINE, kDeduzuKey);
  EXPECT_EQ(IsTargetInstalled(), 1);
  EXPECT_EQ(IsTargetInstalled(), 1);
  // Nothing was created or left open by asking.
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, kDeduzuKey), std::vector<std::wstring>());
}

TEST_F(DeduzuTest, ProcessingModeLivesInTheMachineRootWhateverTheUserRootHolds) {
  // The 9 is a decoy: reading 3 back shows that the getter passes over it, and its survival shows
  // that the setter did too.
  Store(kUserDeduzu, L"ProcessingMode", L"9");
  EXPECT_EQ(SetOrvantaProcessingMode(3), 1);
  EXPECT_EQ(StoredAt(kMachineDeduzu, L"ProcessingMode"), L"3");
  EXPECT_EQ(StoredAt(kUserDeduzu, L"ProcessingMode"), L"9");
  int mode = -1;
  EXPECT_EQ(GetOrvantaProcessingMode(mode), 1);
  EXPECT_EQ(mode, 3);
}

TEST_F(DeduzuTest, UserValuesOfTheSameKeyLeaveTheMachineRootAlone) {
  double intensity = 0;
  EXPECT_EQ(GetMaxPeakIntensityExpected(intensity), 1);
  CString name;
  EXPECT_EQ(GetTargetInstrumentName(name), 1);
  int scaling = -1;
  EXPECT_EQ(GetTargetSpectralScaling(scaling), 1);
  EXPECT_EQ(scaling, 0);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"Deduzu")));
  // The first two getters wrote their defaults to the user root; the scaling getter returned 0
  // without storing a value.
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, Product(kUserDeduzu.key)),
            std::vector<std::wstring>({L"MaxPeakIntensityExpected", L"TargetInstrumentName"}));
}

}  // namespace
}  // namespace orvanta::testing
