// The table of settings as tools read it: every row, its place, and the side-effect-free reading.
#include "settings/setting_table.h"

#include <set>
#include <string>
#include <tuple>

#include "tests/settings/settings_test.h"

namespace orvanta::testing {
namespace {

using settings::AllSettings;
using settings::PeekSetting;
using settings::Row;
using settings::Setting;
using settings::SettingId;
using settings::SettingView;

// Checks that peeking at a setting shows what its getter would hand out, without leaving a trace
// in the store. The table kFreshViews drives the row count check and two passes over a fresh
// store, one before and one after a product path is stored. The later tests plant texts or keys
// directly in the store, peek at the row and compare the parts of the view: value, has_value and
// stored. Order matters in the version test, where the peeks have to come before the getters whose
// cache they must not fill.
class SettingTableTest : public SettingsTest {};

// Creating a key at whatever depth also brings its top-level parent into being, so an empty list
// of subkeys under both roots is enough to show that no key was created.
bool StoreIsEmpty() {
  return StoredSubKeys(HKEY_LOCAL_MACHINE, L"") == std::vector<std::wstring>() &&
         StoredSubKeys(HKEY_CURRENT_USER, L"") == std::vector<std::wstring>();
}

// What a tool shows for every setting on a fresh store, with a product path of C:\Orvanta: null
// where the getter has no value to give.
struct FreshView {
  SettingId id;
  // The text as the view shows it, numbers included. L"" stands for a value that is present but
  // empty, while nullptr means has_value is false.
  const wchar_t* value;
};

// Numbers stand here in their stored form, so 8000000 is expected as 8e+006. A row added to
// AllSettings needs an entry here too, because the two sizes are compared.
const FreshView kFreshViews[] = {
    {SettingId::kOrvantaPath, L"C:\\Orvanta"},  // the one value stored
    {SettingId::kMethodsFolder, L"C:\\Orvanta\\Methods"},
    {SettingId::kDataFolder, L"C:\\Orvanta\\Data"},
    {SettingId::kTemplatesFolder, L"C:\\Orvanta\\Templates"},
    {SettingId::kTabulexExecutable, nullptr},
    {SettingId::kTabulexTemplateExtension, nullptr},
    {SettingId::kTabulexTemplateFilter, nullptr},
    {SettingId::kVersion, L"(Engineering)"},
    {SettingId::kProductVersion, L"(Engineering)"},
    {SettingId::kPlatformPath, L""},
    {SettingId::kPlatformSecurityFolder, L""},
    {SettingId::kMSPeakDetectorType, L"1"},
    {SettingId::kPDAUVPeakDetectorType, L"2"},
    {SettingId::kOtherPeakDetectorType, L"1"},
    {SettingId::kPeakDetectorType, L"1"},
    {SettingId::kToleranceValue, L"500"},
    {SettingId::kToleranceUnit, L"Mmu"},
    {SettingId::kUseUserDefinedTolerance, L"0"},
    {SettingId::kMassDefect1, L"0"},
    {SettingId::kMassDefectMass1, L"1"},
    {SettingId::kMassDefect2, L"300"},
    {SettingId::kMassDefectMass2, L"1000"},
    {SettingId::kMassPrecision, L"2"},
    {SettingId::kRetentionTimePrecision, L"2"},
    {SettingId::kMSAbsoluteScale, L"0"},
    {SettingId::kMSLabelFromDetector, L"1"},
    {SettingId::kMSUserLabel, L"Intensity"},
    {SettingId::kPDAAbsoluteScale, L"1"},
    {SettingId::kPDALabelFromDetector, L"1"},
    {SettingId::kPDAUserLabel, L"uAU"},
    {SettingId::kOtherAbsoluteScale, L"1"},
    {SettingId::kOtherLabelFromDetector, L"1"},
    {SettingId::kOtherUserLabel, L"mVolts"},
    {SettingId::kProportionalFontName, L"Arial"},
    {SettingId::kProportionalFontMaxSize, L"0.167"},
    {SettingId::kProportionalFontMinSize, L"0.111"},
    {SettingId::kFixedPitchFontName, L"Courier New"},
    {SettingId::kFixedPitchFontMaxSize, L"0.167"},
    {SettingId::kFixedPitchFontMinSize, L"0.111"},
    {SettingId::kDeduzuInstalled, L"0"},
    {SettingId::kProcessingMode, L"0"},
    {SettingId::kMaxPeakIntensityExpected, L"8e+006"},
    {SettingId::kTargetInstrumentName, L"default.i"},
    {SettingId::kTargetSpectralScaling, L"0"},
    {SettingId::kShutDownMode, L"1"},
};

TEST_F(SettingTableTest, EveryRowIsListedOnceAndNamesADistinctValue) {
  ASSERT_EQ(AllSettings().size(), std::size(kFreshViews));
  std::set<std::tuple<int, std::wstring, std::wstring>> places;
  for (const Setting& row : AllSettings()) {
    SCOPED_TRACE(row.function);
    // Looking a row up by its id must lead back to the same object. If two rows shared an id, the
    // lookup could return just one of them and the address of the other would not match.
    EXPECT_EQ(&Row(row.id), &row);
    // A row may have no value name. It enters the set as an empty name, since a std::wstring
    // cannot be built from a null pointer.
    std::wstring value = row.value != nullptr ? row.value : L"";
    std::wstring key = row.key;
    // Registry key paths ignore case, so two spellings of the same key have to collide in the set.
    for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
    EXPECT_TRUE(places.insert({static_cast<int>(row.root), key, value}).second);
  }
}

TEST_F(SettingTableTest, PeekOnAFreshStoreShowsTheDefaultsAndWritesNothing) {
  for (const FreshView& fresh : kFreshViews) {
    SCOPED_TRACE(Row(fresh.id).function);
    // The C:\Orvanta entry holds only once the product path is stored, so this row is left to the
    // second pass.
    if (fresh.id == SettingId::kOrvantaPath) continue;
    SettingView view = PeekSetting(Row(fresh.id));
    EXPECT_FALSE(view.stored);
    // Without a product path the default folders have no value either.
    bool from_product = Row(fresh.id).default_from == settings::DefaultFrom::kProductPath;
    EXPECT_EQ(view.has_value, fresh.value != nullptr && !from_product);
  }
  // This has to run before StoreProductPath, which creates keys itself. Getters such as those for
  // the processing mode and the font names write their defaults back, so a peek that went through
  // them would be caught here.
  EXPECT_TRUE(StoreIsEmpty());

  StoreProductPath(L"C:\\Orvanta");
  for (const FreshView& fresh : kFreshViews) {
    SCOPED_TRACE(Row(fresh.id).function);
    SettingView view = PeekSetting(Row(fresh.id));
    // A folder derived from the product path, such as C:\Orvanta\Data, has a value but does not
    // count as stored.
    EXPECT_EQ(view.stored, fresh.id == SettingId::kOrvantaPath);
    EXPECT_EQ(view.has_value, fresh.value != nullptr);
    if (fresh.value != nullptr) {
      EXPECT_EQ(view.value, fresh.value);
    }
  }
  // Only the product path is stored: no write-back, no Tabulex key.
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, L""), std::vector<std::wstring>());
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, std::wstring(kProductKey)),
            std::vector<std::wstring>({L"Global"}));
  EXPECT_EQ(StoredValueNames(HKEY_LOCAL_MACHINE, Product(L"Global")),
            std::vector<std::wstring>({L"Orvanta Path"}));
}

// The unit text "ppm" is refused, so the view falls back to Mmu and reports stored as false
// although a text is there. By contrast "true" for the PDA scale is taken and reads as 0, which
// differs from that setting's default of 1.
TEST_F(SettingTableTest, PeekShowsStoredValuesAsTheGettersReadThem) {
  struct Case {
    SettingId id;
    const wchar_t* stored;
    const wchar_t* shown;
    bool taken;  // the getter takes the stored value
  } const cases[] = {
      {SettingId::kMSPeakDetectorType, L"0x10", L"16", true},
      {SettingId::kToleranceValue, L"1234.5678", L"1234.57", true},
      {SettingId::kToleranceUnit, L"Ppm", L"Ppm", true},
      {SettingId::kToleranceUnit, L"ppm", L"Mmu", false},
      {SettingId::kUseUserDefinedTolerance, L"2", L"0", true},
      {SettingId::kMSAbsoluteScale, L"TRUE", L"1", true},
      {SettingId::kPDAAbsoluteScale, L"true", L"0", true},
      {SettingId::kMSUserLabel, L"", L"", true},
      {SettingId::kFixedPitchFontName, L"Mono", L"Mono", true},
      {SettingId::kVersion, L"4.2", L"4.2", true},
      {SettingId::kTabulexTemplateFilter, L"*.rpt", L"*.rpt", true},
      {SettingId::kShutDownMode, L"3", L"3", true},
  };
  for (const Case& c : cases) {
    const Setting& row = Row(c.id);
    SCOPED_TRACE(std::string(row.function) + " " +
                 ::testing::PrintToString(std::wstring(c.stored)));
    // Store puts the product key in front of row.key, so a case added here must belong to a row
    // below that key. The platform and Deduzu marker rows live elsewhere.
    Store({settings::RootKey(row.root), row.key}, row.value, c.stored);
    SettingView view = PeekSetting(row);
    EXPECT_TRUE(view.has_value);
    EXPECT_EQ(view.stored, c.taken);
    EXPECT_EQ(view.value, c.shown);
  }
}

TEST_F(SettingTableTest, PeekOfTheReportProgramShowsWhatItsGetterHandsOut) {
  const Setting& row = Row(SettingId::kTabulexExecutable);
  Store({settings::RootKey(row.root), row.key}, row.value, L"tabulex");
  // The stored name alone is not enough, because the value shown is a full path built on the
  // product path.
  EXPECT_FALSE(PeekSetting(row).has_value) << "no installation path, no program path";

  Store(kMachineGlobal, L"Orvanta Path", L"/opt/orvanta");
  SettingView view = PeekSetting(row);
  CString path;
  ASSERT_EQ(GetTabulexProgramPathName(path), 1);
  EXPECT_TRUE(view.has_value);
  EXPECT_TRUE(view.stored);
  EXPECT_EQ(view.value, path);
  EXPECT_EQ(view.value, L"/opt/orvanta\\System\\Programs\\tabulex");
}

TEST_F(SettingTableTest, PeekOfTheVersionLeavesItsCacheUnfilled) {
  // These peeks run while no version is stored. Had they filled the cache, the getters at the end
  // would still answer "(Engineering)" instead of 4.2.
  EXPECT_EQ(PeekSetting(Row(SettingId::kVersion)).value, L"(Engineering)");
  EXPECT_EQ(PeekSetting(Row(SettingId::kProductVersion)).value, L"(Engineering)");
  Store(kMachineGlobal, L"Version", L"4.2");
  EXPECT_EQ(PeekSetting(Row(SettingId::kProductVersion)).value, L"4.2");
  EXPECT_EQ(GetOrvantaVersionString(), L"4.2");
  EXPECT_EQ(GetOrvantaProductVersionStr(), L"4.2");
}

TEST_F(SettingTableTest, PeekOfTheDeduzuMarkerTellsWhetherTheKeyExists) {
  HKEY key = nullptr;
  // This key lies outside the product key, so Store cannot make it. No value is written, since the
  // existence of the key alone turns the marker from 0 to 1.
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, L"Software\\Flo-Tek\\Deduzu", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  SettingView view = PeekSetting(Row(SettingId::kDeduzuInstalled));
  EXPECT_TRUE(view.stored);
  EXPECT_EQ(view.value, L"1");
}

TEST_F(SettingTableTest, KeyPathNamesTheRootAndTheCurrentTopRegistryKey) {
  struct Case {
    SettingId id;
    const wchar_t* path;
  } const cases[] = {
      {SettingId::kMSPeakDetectorType, L"HKEY_CURRENT_USER\\Software\\Kelvane\\Orvanta\\Global"},
      {SettingId::kProcessingMode,
       L"HKEY_LOCAL_MACHINE\\Software\\Kelvane\\Orvanta\\Deduzu\\Configuration"},
      {SettingId::kPlatformPath, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath Rozivizude\\Global"},
      {SettingId::kDeduzuInstalled, L"HKEY_LOCAL_MACHINE\\Software\\Flo-Tek\\Deduzu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Row(c.id).function);
    EXPECT_EQ(settings::SettingKeyPath(Row(c.id)), c.path);
  }
  // The new top key carries its own trailing backslash, and the relative key is appended directly
  // to it. The value name is not part of the path.
  SetTopRegistryKey(L"Software\\Other\\");
  EXPECT_EQ(settings::SettingKeyPath(Row(SettingId::kMassPrecision)),
            L"HKEY_CURRENT_USER\\Software\\Other\\Global\\Mass Precision");
}

}  // namespace
}  // namespace orvanta::testing
