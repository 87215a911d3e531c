// The settings that follow the common patterns, one table per pattern over every setting of it:
// what the getter gives with nothing stored, what the setter stores (as text, in the right root)
// and what the getter then reads back.
#include <string>
#include <vector>

#include "platform/store/hooks/testing.h"
#include "tests/settings/settings_test.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// Outputs start at this number, which no default and no stored value in these tests uses, so a
// getter that leaves its output untouched fails the comparison.
constexpr int kSentinel = 12345;

class TypedSettingsTest : public SettingsTest {
 protected:
  // A setter that cannot create its key fails and stores nothing.
  static void FailNextWrite() {
    // The fault hits one write and is then spent: in the failed write-back test the same getter
    // succeeds on its second call without anything being cleared.
    store::testing::FailNext(Operation::kSetValue, ERROR_ACCESS_DENIED);
  }
  // Call this right before the setter under test, and again for each row, because one armed fault
  // serves one key creation.
  static void FailNextCreate() {
    store::testing::FailNext(Operation::kCreateKey, ERROR_ACCESS_DENIED);
  }
};

// What a getter does with nothing stored: its result, and whether it wrote its default back.
struct WhenMissing {
  // The getter's return value, which is separate from the output: the output receives the default
  // even where this is 0.
  int result;
  // When true, the first read changes the store, so a test that checks for an absent value has to
  // branch on it.
  bool written_back;
};
// Result 0 tells the caller that nothing was stored, although the output holds a usable default.
constexpr WhenMissing kDefault0{0, false};
// The caller cannot tell this default from a stored value by the result; just the unchanged store
// shows the difference.
constexpr WhenMissing kDefault1{1, false};
// The getter stores its default and reports 1, or 0 when that write fails, as the failed
// write-back test shows.
constexpr WhenMissing kWrittenBack{1, true};

// Holds both when the whole key is missing and when the key exists without this value. The font
// rows need the second case, since they share one key that earlier rows have already created.
void ExpectNothingStored(Place place, const wchar_t* value) {
  EXPECT_EQ(StoredValue(place.root, Product(place.key), value).status, ERROR_FILE_NOT_FOUND);
}

// The value is REG_SZ text `text` in `place`, and absent from the other root.
void ExpectStoredText(Place place, const wchar_t* value, const std::wstring& text) {
  // Reads the raw value so that status, type and bytes are each checked. A number stored under a
  // numeric type would fail here even if the getter could still read it.
  Stored stored = StoredValue(place.root, Product(place.key), value);
  EXPECT_EQ(stored.status, ERROR_SUCCESS);
  EXPECT_EQ(stored.type, REG_SZ);
  EXPECT_EQ(stored.data, TextBytes(text)) << "stored: " << StoredAt(place, value);
  // Catches a setter that writes to both roots or to the wrong one. It also means a test that has
  // put a value in the other root cannot use this helper for the same setting.
  ExpectNothingStored({OtherRoot(place.root), place.key}, value);
}

// --- integers ---

struct IntSetting {
  const char* name;
  int (*get)(int&);
  int (*set)(int);
  Place place;
  const wchar_t* value;
  // What the output holds when nothing is stored; for rows that write back, its decimal text is
  // also what must appear in the store.
  int fallback;
  WhenMissing missing;
};

// The peak detection getters and setters take the enumeration; these pass it as its number.
template <int (*kGet)(ePeakDetectionAlgorithm&)>
int GetPeak(int& out) {
  // The caller's number goes in as the starting value, so if the getter never assigns its output
  // the sentinel comes back through `out` and the test notices.
  ePeakDetectionAlgorithm type = static_cast<ePeakDetectionAlgorithm>(out);
  int result = kGet(type);
  out = type;
  return result;
}
// Taking the setter as a template argument makes each instantiation a plain function of type
// int(int), which is what the table's function pointer needs; a capturing lambda would not fit.
template <int (*kSet)(ePeakDetectionAlgorithm)>
int SetPeak(int value) {
  return kSet(static_cast<ePeakDetectionAlgorithm>(value));
}

// This place and the next share the key path and differ in the root alone, so a row given the
// wrong one of them fails the check on the other root.
const Place kMachineDeduzu{HKEY_LOCAL_MACHINE, L"Deduzu\\Configuration"};
const Place kUserDeduzu{HKEY_CURRENT_USER, L"Deduzu\\Configuration"};
const Place kShutDown{HKEY_LOCAL_MACHINE, L"Global\\Zedaverade ShutDown"};
const Place kTolerance{HKEY_CURRENT_USER, L"Global\\Mass Tolerance"};
const Place kMassDefect{HKEY_CURRENT_USER, L"Global\\Mass Defect"};

// Each row goes through every loop over this table, so a new integer setting needs just a row
// here. For example, with nothing stored ProcessingMode gives 0 with result 1 and leaves the text
// "0" in the machine root, while MassPrecision gives 2 with result 0 and leaves the store as it
// was.
const IntSetting kIntSettings[] = {
    {"MSPeakDetectionType", GetPeak<GetOrvantaMSPeakDetectionType>,
     SetPeak<SetOrvantaMSPeakDetectionType>, kUserGlobal, L"MS Peak Detector Type", 1, kDefault0},
    {"PDAUVPeakDetectionType", GetPeak<GetOrvantaPDAUVPeakDetectionType>,
     SetPeak<SetOrvantaPDAUVPeakDetectionType>, kUserGlobal, L"PDA or UV Peak Detector Type", 2,
     kDefault0},
    {"OtherPeakDetectionType", GetPeak<GetOrvantaOtherPeakDetectionType>,
     SetPeak<SetOrvantaOtherPeakDetectionType>, kUserGlobal, L"Other Peak Detector Type", 1,
     kDefault0},
    {"PeakDetectionType", GetPeak<GetOrvantaPeakDetectionType>,
     SetPeak<SetOrvantaPeakDetectionType>, kUserGlobal, L"Peak Detector Type", 1, kDefault0},
    {"MassPrecision",
     GetOrvantaMassPrecision,
     SetOrvantaMassPrecision,
     {HKEY_CURRENT_USER, L"Global\\Mass Precision"},
     L"Default",
     2,
     kDefault0},
    {"RetentionTimePrecision",
     GetOrvantaRetentionTimePrecision,
     SetOrvantaRetentionTimePrecision,
     {HKEY_CURRENT_USER, L"Global\\Retention Time Precision"},
     L"Default",
     2,
     kDefault0},
    {"ProcessingMode", GetOrvantaProcessingMode, SetOrvantaProcessingMode, kMachineDeduzu,
     L"ProcessingMode", 0, kWrittenBack},
    {"TargetSpectralScaling", GetTargetSpectralScaling, SetTargetSpectralScaling, kUserDeduzu,
     L"TargetSpectralScaling", 0, kDefault1},
    {"ZedaveradeShutDownMode", GetZedaveradeShutDownMode, SetZedaveradeShutDownMode, kShutDown,
     L"ShutDownMode", 1, kWrittenBack},
};

TEST_F(TypedSettingsTest, IntegerGetterWithNothingStoredGivesItsDefault) {
  for (const IntSetting& row : kIntSettings) {
    SCOPED_TRACE(row.name);
    int out = kSentinel;
    EXPECT_EQ(row.get(out), row.missing.result);
    EXPECT_EQ(out, row.fallback);
    if (row.missing.written_back) {
      // The default written back has the same form the setter would store: for
      // ZedaveradeShutDownMode that is the text "1".
      ExpectStoredText(row.place, row.value, std::to_wstring(row.fallback));
    } else {
      ExpectNothingStored(row.place, row.value);
    }
  }
}

// The result alone could not show a read from the wrong root, because several rows give 1 either
// way; the output does, since 77 is no row's default. The store is not checked afterwards because
// ExpectStoredText would trip over the 77 placed in the other root.
TEST_F(TypedSettingsTest, IntegerGetterIgnoresTheValueInTheOtherRoot) {
  for (const IntSetting& row : kIntSettings) {
    SCOPED_TRACE(row.name);
    Store({OtherRoot(row.place.root), row.place.key}, row.value, L"77");
    int out = kSentinel;
    EXPECT_EQ(row.get(out), row.missing.result);
    EXPECT_EQ(out, row.fallback);
  }
}

// Zero matters here: a stored 0 must come back as 0 with result 1 and not be mistaken for a
// missing value, for instance in MassPrecision, whose default is 2.
TEST_F(TypedSettingsTest, IntegerSetterStoresDecimalTextAndTheGetterReadsItBack) {
  for (const IntSetting& row : kIntSettings) {
    for (int number : {37, -5, 0}) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(number));
      EXPECT_EQ(row.set(number), 1);
      ExpectStoredText(row.place, row.value, std::to_wstring(number));
      int out = kSentinel;
      EXPECT_EQ(row.get(out), 1);
      EXPECT_EQ(out, number);
    }
  }
}

// The text follows C number rules: "0x1F" is hexadecimal 31, "010" is octal 8, and " 42abc" skips
// the space and stops at the first letter. Text without a number, such as "none", still counts as
// stored, so it gives 0 with result 1 and not the default.
TEST_F(TypedSettingsTest, IntegerGetterParsesStoredTextAsTheKeyObjectDoes) {
  struct Case {
    const wchar_t* text;
    int number;
  } const cases[] = {{L"0x1F", 31}, {L"010", 8}, {L" 42abc", 42}, {L"none", 0}};
  for (const IntSetting& row : kIntSettings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(row.name) + " " + ::testing::PrintToString(std::wstring(c.text)));
      Store(row.place, row.value, c.text);
      int out = kSentinel;
      EXPECT_EQ(row.get(out), 1);
      EXPECT_EQ(out, c.number);
    }
  }
}

// Several rows share a key. Since every creation is made to fail, no earlier row leaves the key
// behind for a later one.
TEST_F(TypedSettingsTest, IntegerSetterThatCannotCreateItsKeyFailsAndStoresNothing) {
  for (const IntSetting& row : kIntSettings) {
    SCOPED_TRACE(row.name);
    FailNextCreate();
    EXPECT_EQ(row.set(9), 0);
    ExpectNothingStored(row.place, row.value);
  }
}

TEST_F(TypedSettingsTest, SettingsFollowTheTopRegistryKey) {
  // The path ends in a backslash because the expected key below is formed by appending the row's
  // key directly: MassPrecision must land in Software\Other\Global\Mass Precision.
  SetTopRegistryKey(L"Software\\Other\\");
  for (const IntSetting& row : kIntSettings) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.set(4), 1);
    EXPECT_EQ(
        StoredText(row.place.root, std::wstring(L"Software\\Other\\") + row.place.key, row.value),
        L"4");
    // Product still gives the usual location, so this shows that the write moved to the new top
    // key and was not made in both places.
    ExpectNothingStored(row.place, row.value);
  }
}

// --- doubles ---

struct DoubleSetting {
  const char* name;
  int (*get)(double&);
  int (*set)(double);
  Place place;
  const wchar_t* value;
  // Compared exactly with the output, so it must be the very double that the getter assigns or
  // parses from its text.
  double fallback;
  const wchar_t* fallback_text;  // as written back
  WhenMissing missing;
};

// The text form is that of %g with six significant digits. 500 fits and stays "500", while 8000000
// has the decimal exponent 6, which reaches the precision and switches to exponent form. The
// exponent is expected with three digits, hence "8e+006" and not "8e+06".
const DoubleSetting kDoubleSettings[] = {
    {"MassResolution", GetOrvantaMassResolution, SetOrvantaMassResolution, kTolerance,
     L"Tolerance Value", 500.0, L"500", kDefault0},
    {"MaxPeakIntensityExpected", GetMaxPeakIntensityExpected, SetMaxPeakIntensityExpected,
     kUserDeduzu, L"MaxPeakIntensityExpected", 8000000.0, L"8e+006", kWrittenBack},
};

TEST_F(TypedSettingsTest, DoubleGetterWithNothingStoredGivesItsDefault) {
  for (const DoubleSetting& row : kDoubleSettings) {
    SCOPED_TRACE(row.name);
    double out = -1.5;
    EXPECT_EQ(row.get(out), row.missing.result);
    EXPECT_EQ(out, row.fallback);
    if (row.missing.written_back) {
      ExpectStoredText(row.place, row.value, row.fallback_text);
      // Resetting the output makes the second call prove that the text just written back parses to
      // the default again: "8e+006" must give 8000000.
      out = -1.5;
      EXPECT_EQ(row.get(out), 1);
      EXPECT_EQ(out, row.fallback);
    } else {
      ExpectNothingStored(row.place, row.value);
    }
  }
}

// Storing can lose precision: 1234.5678 becomes "1234.57" and reads back as 1234.57, not as the
// number passed in. 1e-7 takes exponent form because its exponent is below -4, and -3.0 loses its
// decimal point.
TEST_F(TypedSettingsTest, DoubleSetterStoresGTextRoundedToSixDigits) {
  struct Case {
    double number;
    const wchar_t* text;
    double read_back;
  } const cases[] = {
      {1234.5678, L"1234.57", 1234.57},
      {0.5, L"0.5", 0.5},
      {1e-7, L"1e-007", 1e-7},
      {-3.0, L"-3", -3.0},
  };
  for (const DoubleSetting& row : kDoubleSettings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(row.name) + " " + ::testing::PrintToString(std::wstring(c.text)));
      EXPECT_EQ(row.set(c.number), 1);
      ExpectStoredText(row.place, row.value, c.text);
      double out = 0;
      EXPECT_EQ(row.get(out), 1);
      EXPECT_EQ(out, c.read_back);
    }
  }
}

// As with the integers, 77 differs from both defaults, so the output shows which root was read
// even where the result is 1 in either case.
TEST_F(TypedSettingsTest, DoubleGetterIgnoresTheValueInTheOtherRoot) {
  for (const DoubleSetting& row : kDoubleSettings) {
    SCOPED_TRACE(row.name);
    Store({OtherRoot(row.place.root), row.place.key}, row.value, L"77");
    double out = 0;
    EXPECT_EQ(row.get(out), row.missing.result);
    EXPECT_EQ(out, row.fallback);
  }
}

TEST_F(TypedSettingsTest, DoubleSetterThatCannotCreateItsKeyFailsAndStoresNothing) {
  for (const DoubleSetting& row : kDoubleSettings) {
    SCOPED_TRACE(row.name);
    FailNextCreate();
    EXPECT_EQ(row.set(9.5), 0);
    ExpectNothingStored(row.place, row.value);
  }
}

// --- texts ---

struct TextSetting {
  const char* name;
  int (*get)(CString&);
  int (*set)(CString);
  Place place;
  const wchar_t* value;
  // Compared with the output and, for rows that write back, with the stored text, so it must match
  // in case and spacing.
  const wchar_t* fallback;
  WhenMissing missing;
};

// These three differ in the key's last part alone, and the value names under them repeat, so a
// mix-up of detector classes shows only through the key.
const Place kScalingMS{HKEY_CURRENT_USER, L"Global\\Scaling\\Mass Spectrometer"};
const Place kScalingPDA{HKEY_CURRENT_USER, L"Global\\Scaling\\PDA Detector"};
const Place kScalingOther{HKEY_CURRENT_USER, L"Global\\Scaling\\Other Detector"};

// The font sizes are text settings too: "0.167" is kept and compared as characters, never as a
// number, so none of the rounding seen in the double settings applies. The three label rows leave
// the store alone when nothing is stored; the others write their default back.
const TextSetting kTextSettings[] = {
    {"MSuserLabel", GetOrvantaMSuserLabel, SetOrvantaMSuserLabel, kScalingMS,
     L"Default User Supplied Label", L"Intensity", kDefault1},
    {"PDAuserLabel", GetOrvantaPDAuserLabel, SetOrvantaPDAuserLabel, kScalingPDA,
     L"Default User Supplied Label", L"uAU", kDefault1},
    {"OtheruserLabel", GetOrvantaOtheruserLabel, SetOrvantaOtheruserLabel, kScalingOther,
     L"Default User Supplied Label", L"mVolts", kDefault1},
    {"ProportionalFontName", GetOrvantaProportionalFontName, SetOrvantaProportionalFontName,
     kUserGlobal, L"Kelplt_ProporPitchFontName", L"Arial", kWrittenBack},
    {"ProportionalFontMaxSize", GetOrvantaProportionalFontMaxSize,
     SetOrvantaProportionalFontMaxSize, kUserGlobal, L"Kelplt_ProporPitchFontMaxSize", L"0.167",
     kWrittenBack},
    {"ProportionalFontMinSize", GetOrvantaProportionalFontMinSize,
     SetOrvantaProportionalFontMinSize, kUserGlobal, L"Kelplt_ProporPitchFontMinSize", L"0.111",
     kWrittenBack},
    {"FixedPitchFontName", GetOrvantaFixedPitchFontName, SetOrvantaFixedPitchFontName, kUserGlobal,
     L"Kelplt_FixedPitchFontName", L"Courier New", kWrittenBack},
    {"FixedPitchFontMaxSize", GetOrvantaFixedPitchFontMaxSize, SetOrvantaFixedPitchFontMaxSize,
     kUserGlobal, L"Kelplt_FixedPitchFontMaxSize", L"0.167", kWrittenBack},
    {"FixedPitchFontMinSize", GetOrvantaFixedPitchFontMinSize, SetOrvantaFixedPitchFontMinSize,
     kUserGlobal, L"Kelplt_FixedPitchFontMinSize", L"0.111", kWrittenBack},
    {"TargetInstrumentName", GetTargetInstrumentName, SetTargetInstrumentName, kUserDeduzu,
     L"TargetInstrumentName", L"default.i", kWrittenBack},
};

// The output starts with other text, so a getter that reports its result but forgets to assign the
// default fails.
TEST_F(TypedSettingsTest, TextGetterWithNothingStoredGivesItsDefault) {
  for (const TextSetting& row : kTextSettings) {
    SCOPED_TRACE(row.name);
    CString out = L"before";
    EXPECT_EQ(row.get(out), row.missing.result);
    EXPECT_EQ(out, row.fallback);
    if (row.missing.written_back) {
      ExpectStoredText(row.place, row.value, row.fallback);
    } else {
      ExpectNothingStored(row.place, row.value);
    }
  }
}

// Nothing is trimmed on the way in or out: "  padded  " keeps its spaces. The text is not checked
// for meaning either, so a font name setter accepts "0.2" and a size setter accepts "Some text".
TEST_F(TypedSettingsTest, TextSetterStoresTheTextAsItIsAndTheGetterReadsItBack) {
  for (const TextSetting& row : kTextSettings) {
    for (const wchar_t* text : {L"Some text", L"0.2", L"  padded  ", L""}) {
      SCOPED_TRACE(std::string(row.name) + " " + ::testing::PrintToString(std::wstring(text)));
      EXPECT_EQ(row.set(text), 1);
      ExpectStoredText(row.place, row.value, text);
      CString out = L"before";
      EXPECT_EQ(row.get(out), 1);
      EXPECT_EQ(out, text);
    }
  }
}

TEST_F(TypedSettingsTest, TextGetterIgnoresTheValueInTheOtherRoot) {
  for (const TextSetting& row : kTextSettings) {
    SCOPED_TRACE(row.name);
    Store({OtherRoot(row.place.root), row.place.key}, row.value, L"elsewhere");
    CString out;
    EXPECT_EQ(row.get(out), row.missing.result);
    EXPECT_EQ(out, row.fallback);
  }
}

// The type decides, not the presence of data: a REG_DWORD under the right name gives the default
// and the same result as an absent value.
TEST_F(TypedSettingsTest, TextGetterTakesAValueThatIsNotTextAsMissing) {
  for (const TextSetting& row : kTextSettings) {
    SCOPED_TRACE(row.name);
    // An assertion, because if this store failed the value would really be absent and the rest
    // would pass without testing the type.
    ASSERT_EQ(
        StoreValue(row.place.root, Product(row.place.key), row.value, REG_DWORD, Bytes{1, 0, 0, 0}),
        ERROR_SUCCESS);
    CString out;
    EXPECT_EQ(row.get(out), row.missing.result);
    EXPECT_EQ(out, row.fallback);
    // The write-back replaces the numeric value with REG_SZ text, so the next read finds an
    // ordinary stored setting.
    if (row.missing.written_back) ExpectStoredText(row.place, row.value, row.fallback);
  }
}

TEST_F(TypedSettingsTest, TextSetterThatCannotCreateItsKeyFailsAndStoresNothing) {
  for (const TextSetting& row : kTextSettings) {
    SCOPED_TRACE(row.name);
    FailNextCreate();
    EXPECT_EQ(row.set(L"x"), 0);
    ExpectNothingStored(row.place, row.value);
  }
}

// A write-back that fails: the getter reports it, the output holds the default anyway, and the
// next call tries again.
TEST_F(TypedSettingsTest, FailedWriteBackGivesTheDefaultWithResult0) {
  for (const TextSetting& row : kTextSettings) {
    // A getter that writes nothing back would not meet the fault, which would then stay armed for
    // some later call.
    if (!row.missing.written_back) continue;
    SCOPED_TRACE(row.name);
    FailNextWrite();
    CString out;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, row.fallback);
    ExpectNothingStored(row.place, row.value);
    // The fault was spent on the first call, so this retry writes the default and reports 1.
    EXPECT_EQ(row.get(out), 1);
    ExpectStoredText(row.place, row.value, row.fallback);
  }
  for (const IntSetting& row : kIntSettings) {
    if (!row.missing.written_back) continue;
    SCOPED_TRACE(row.name);
    FailNextWrite();
    int out = kSentinel;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, row.fallback);
    ExpectNothingStored(row.place, row.value);
  }
  for (const DoubleSetting& row : kDoubleSettings) {
    if (!row.missing.written_back) continue;
    SCOPED_TRACE(row.name);
    FailNextWrite();
    double out = 0;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, row.fallback);
    ExpectNothingStored(row.place, row.value);
  }
}

// --- "TRUE"/"FALSE" flags ---

struct FlagSetting {
  const char* name;
  int (*get)(int&);
  int (*set)(int);
  Place place;
  const wchar_t* value;
  // There is no WhenMissing here because every flag getter gives result 1 and stores nothing when
  // the value is absent; only the default differs between rows.
  int fallback;
};

// MSscalingFlag is the one row whose default is 0, so the rows cannot all be satisfied by one
// shared default.
const FlagSetting kFlagSettings[] = {
    {"MSscalingFlag", GetOrvantaMSscalingFlag, SetOrvantaMSscalingFlag, kScalingMS,
     L"Use Absolute Scale", 0},
    {"MSisLabelFromDetector", GetOrvantaMSisLabelFromDetector, SetOrvantaMSisLabelFromDetector,
     kScalingMS, L"Get Label From Detector", 1},
    {"PDAscalingFlag", GetOrvantaPDAscalingFlag, SetOrvantaPDAscalingFlag, kScalingPDA,
     L"Use Absolute Scale", 1},
    {"PDAisLabelFromDetector", GetOrvantaPDAisLabelFromDetector, SetOrvantaPDAisLabelFromDetector,
     kScalingPDA, L"Get Label From Detector", 1},
    {"OtherscalingFlag", GetOrvantaOtherscalingFlag, SetOrvantaOtherscalingFlag, kScalingOther,
     L"Use Absolute Scale", 1},
    {"OtherisLabelFromDetector", GetOrvantaOtherisLabelFromDetector,
     SetOrvantaOtherisLabelFromDetector, kScalingOther, L"Get Label From Detector", 1},
};

TEST_F(TypedSettingsTest, FlagGetterWithNothingStoredGivesItsDefaultWithResult1) {
  for (const FlagSetting& row : kFlagSettings) {
    SCOPED_TRACE(row.name);
    int out = kSentinel;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, row.fallback);
    ExpectNothingStored(row.place, row.value);
  }
}

// The setter keeps only whether the argument is zero: 7 and -1 both become "TRUE" and read back as
// 1, so the original number is lost.
TEST_F(TypedSettingsTest, FlagSetterStoresTrueOrFalseAndTheGetterReadsItBack) {
  struct Case {
    int argument;
    const wchar_t* text;
    int read_back;
  } const cases[] = {{7, L"TRUE", 1}, {0, L"FALSE", 0}, {1, L"TRUE", 1}, {-1, L"TRUE", 1}};
  for (const FlagSetting& row : kFlagSettings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(c.argument));
      EXPECT_EQ(row.set(c.argument), 1);
      ExpectStoredText(row.place, row.value, c.text);
      int out = kSentinel;
      EXPECT_EQ(row.get(out), 1);
      EXPECT_EQ(out, c.read_back);
    }
  }
}

// The comparison is on the whole text and respects case, so "true", " TRUE" and "1" all read as 0.
// Unknown text counts as stored: it gives 0 with result 1 even for flags whose default is 1.
TEST_F(TypedSettingsTest, FlagReadsAs1OnlyForExactlyTrue) {
  struct Case {
    const wchar_t* text;
    int flag;
  } const cases[] = {{L"TRUE", 1},  {L"true", 0},  {L"True", 0}, {L"1", 0},
                     {L" TRUE", 0}, {L"TRUE ", 0}, {L"", 0},     {L"FALSE", 0}};
  for (const FlagSetting& row : kFlagSettings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(row.name) + " " + ::testing::PrintToString(std::wstring(c.text)));
      Store(row.place, row.value, c.text);
      int out = kSentinel;
      EXPECT_EQ(row.get(out), 1);
      EXPECT_EQ(out, c.flag);
    }
  }
}

TEST_F(TypedSettingsTest, FlagSetterThatCannotCreateItsKeyFailsAndStoresNothing) {
  for (const FlagSetting& row : kFlagSettings) {
    SCOPED_TRACE(row.name);
    FailNextCreate();
    EXPECT_EQ(row.set(1), 0);
    ExpectNothingStored(row.place, row.value);
  }
}

// The classes use the same value names, so a setter with the wrong key would overwrite another
// class. "counts" is no class's default label, and 0 differs from the default 1 of
// OtherscalingFlag, so such a leak shows up.
TEST_F(TypedSettingsTest, SettingOneDetectorClassLeavesTheOthersAlone) {
  ASSERT_EQ(SetOrvantaPDAuserLabel(L"counts"), 1);
  ASSERT_EQ(SetOrvantaPDAscalingFlag(0), 1);
  for (const TextSetting& row : kTextSettings) {
    // This compares pointers, not characters. It works because the rows copy their Place from the
    // kScaling constants; a row with its key spelled out anew might not be recognised as the same
    // key. Rows that write back are not detector labels.
    if (row.place.key == kScalingPDA.key || row.missing.written_back) continue;
    SCOPED_TRACE(row.name);
    CString out;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, row.fallback);
  }
  for (const FlagSetting& row : kFlagSettings) {
    if (row.place.key == kScalingPDA.key) continue;
    SCOPED_TRACE(row.name);
    int out = kSentinel;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, row.fallback);
  }
}

// --- the user-defined tolerance flag: integer 0 or 1 ---

TEST_F(TypedSettingsTest, UseUserMassResolutionIsStoredAsTheInteger1Or0) {
  // Unlike the scaling flags, this one reports 0 when nothing is stored, and it is kept as a
  // number and not as "TRUE" or "FALSE".
  int use = kSentinel;
  EXPECT_EQ(GetOrvantaUseUserMassResolution(use), 0);
  EXPECT_EQ(use, 0);
  ExpectNothingStored(kTolerance, L"UseUserDefined");
  struct Case {
    int argument;
    const wchar_t* text;
    int read_back;
  } const cases[] = {{5, L"1", 1}, {0, L"0", 0}, {1, L"1", 1}, {-2, L"1", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(SetOrvantaUseUserMassResolution(c.argument), 1);
    ExpectStoredText(kTolerance, L"UseUserDefined", c.text);
    use = kSentinel;
    EXPECT_EQ(GetOrvantaUseUserMassResolution(use), 1);
    EXPECT_EQ(use, c.read_back);
  }
}

// The text is parsed as a number and then compared with 1, so "0x1" counts while "2" and "-1" do
// not, and "TRUE" parses to 0. The setter is more lenient: an argument of 5 is stored as "1" and
// so reads back as 1.
TEST_F(TypedSettingsTest, UseUserMassResolutionReadsAs1OnlyForTheNumber1) {
  struct Case {
    const wchar_t* text;
    int flag;
  } const cases[] = {{L"1", 1}, {L"2", 0}, {L"-1", 0}, {L"0x1", 1}, {L"TRUE", 0}, {L"0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
    Store(kTolerance, L"UseUserDefined", c.text);
    int use = kSentinel;
    EXPECT_EQ(GetOrvantaUseUserMassResolution(use), 1);
    EXPECT_EQ(use, c.flag);
  }
}

// --- the tolerance unit ---

TEST_F(TypedSettingsTest, ToleranceUnitIsStoredAsItsText) {
  // Numbers outside the three units fall back to Mmu in the setter, which still reports 1: 7, -1
  // and 3 are all stored as "Mmu".
  struct Case {
    int unit;
    const wchar_t* text;
    ToleranceUnit read_back;
  } const cases[] = {{0, L"Mmu", kToleranceMmu},  {1, L"Ppm", kTolerancePpm},
                     {2, L"Amu", kToleranceAmu},  {7, L"Mmu", kToleranceMmu},
                     {-1, L"Mmu", kToleranceMmu}, {3, L"Mmu", kToleranceMmu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(SetOrvantaMassResolutionUnit(static_cast<ToleranceUnit>(c.unit)), 1);
    ExpectStoredText(kTolerance, L"Unit", c.text);
    ToleranceUnit unit = static_cast<ToleranceUnit>(kSentinel);
    EXPECT_EQ(GetOrvantaMassResolutionUnit(unit), 1);
    EXPECT_EQ(unit, c.read_back);
  }
}

// Text that matches no unit gives Mmu with result 0, just as a missing value does. There is no
// trimming, case folding or reading as a number: "Ppm " and "1" both fail.
TEST_F(TypedSettingsTest, ToleranceUnitTextMustMatchExactly) {
  ToleranceUnit unit = kToleranceAmu;
  EXPECT_EQ(GetOrvantaMassResolutionUnit(unit), 0);
  EXPECT_EQ(unit, kToleranceMmu);
  ExpectNothingStored(kTolerance, L"Unit");
  struct Case {
    const wchar_t* text;
    int result;
    ToleranceUnit unit;
  } const cases[] = {
      {L"Ppm", 1, kTolerancePpm},  {L"Amu", 1, kToleranceAmu}, {L"Mmu", 1, kToleranceMmu},
      {L"ppm", 0, kToleranceMmu},  {L"AMU", 0, kToleranceMmu}, {L"mmu", 0, kToleranceMmu},
      {L"Ppm ", 0, kToleranceMmu}, {L"", 0, kToleranceMmu},    {L"1", 0, kToleranceMmu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
    Store(kTolerance, L"Unit", c.text);
    // Starts from a unit other than the fallback, so the rows that expect Mmu prove that the
    // getter assigned it.
    unit = kToleranceAmu;
    EXPECT_EQ(GetOrvantaMassResolutionUnit(unit), c.result);
    EXPECT_EQ(unit, c.unit);
  }
}

// --- the mass defect ---

struct DefectValue {
  const wchar_t* name;
  const wchar_t* stored;  // what SetOrvantaMassDefect(3, 2.5, 400, 1234.5678) stores
};
// The defects are integers stored as decimal text, and the masses are doubles stored with six
// significant digits, so 1234.5678 appears as "1234.57".
const DefectValue kDefectValues[] = {
    {L"Defect1", L"3"}, {L"Mass1", L"2.5"}, {L"Defect2", L"400"}, {L"Mass2", L"1234.57"}};

// The defaults pair defect 0 with mass 1 and defect 300 with mass 1000. Result 0 marks them as
// defaults, and none of the four is written back.
TEST_F(TypedSettingsTest, MassDefectWithNothingStoredGivesTheFourDefaults) {
  int defect1 = kSentinel, defect2 = kSentinel;
  double mass1 = -1, mass2 = -1;
  EXPECT_EQ(GetOrvantaMassDefect(defect1, mass1, defect2, mass2), 0);
  EXPECT_EQ(defect1, 0);
  EXPECT_EQ(mass1, 1.0);
  EXPECT_EQ(defect2, 300);
  EXPECT_EQ(mass2, 1000.0);
  for (const DefectValue& v : kDefectValues) ExpectNothingStored(kMassDefect, v.name);
}

TEST_F(TypedSettingsTest, MassDefectIsStoredAsFourTextsAndReadBack) {
  EXPECT_EQ(SetOrvantaMassDefect(3, 2.5, 400, 1234.5678), 1);
  for (const DefectValue& v : kDefectValues) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(v.name)));
    ExpectStoredText(kMassDefect, v.name, v.stored);
  }
  int defect1 = 0, defect2 = 0;
  double mass1 = 0, mass2 = 0;
  EXPECT_EQ(GetOrvantaMassDefect(defect1, mass1, defect2, mass2), 1);
  EXPECT_EQ(defect1, 3);
  EXPECT_EQ(mass1, 2.5);
  EXPECT_EQ(defect2, 400);
  EXPECT_EQ(mass2, 1234.57);
}

// Result 1 needs all four values; each stored one is still used. With Mass2 alone the output is 0,
// 1, 300 and 900. After both defects are added only Mass1 is missing, and the result is still 0.
TEST_F(TypedSettingsTest, PartlyStoredMassDefectFillsTheRestWithDefaults) {
  Store(kMassDefect, L"Mass2", L"900");
  int defect1 = kSentinel, defect2 = kSentinel;
  double mass1 = -1, mass2 = -1;
  EXPECT_EQ(GetOrvantaMassDefect(defect1, mass1, defect2, mass2), 0);
  EXPECT_EQ(defect1, 0);
  EXPECT_EQ(mass1, 1.0);
  EXPECT_EQ(defect2, 300);
  EXPECT_EQ(mass2, 900.0);

  Store(kMassDefect, L"Defect1", L"-4");
  Store(kMassDefect, L"Defect2", L"12");
  EXPECT_EQ(GetOrvantaMassDefect(defect1, mass1, defect2, mass2), 0);
  EXPECT_EQ(defect1, -4);
  EXPECT_EQ(mass1, 1.0);
  EXPECT_EQ(defect2, 12);
  EXPECT_EQ(mass2, 900.0);
}

TEST_F(TypedSettingsTest, MassDefectSetterThatFailsLeavesAllFourAsTheyWere) {
  // The four are written together: whichever write fails, none of them is made.
  ASSERT_EQ(SetOrvantaMassDefect(0, 0, 0, 0), 1);
  // Covers the first, a middle and the last write. With 2, the first value has already been
  // written when the second is refused, so finding "0" in all four shows that the earlier write
  // was undone too.
  for (int failing : {1, 2, 4}) {
    SCOPED_TRACE(failing);
    // The hook runs just before the chosen write and arms the fault there, so the writes before it
    // go through and that very call is refused.
    store::testing::BeforeCall(Operation::kSetValue, failing, [] {
      store::testing::FailNext(Operation::kSetValue, ERROR_ACCESS_DENIED);
    });
    EXPECT_EQ(SetOrvantaMassDefect(3, 2.5, 400, 1234.5678), 0);
    // Leaves no hook or fault behind for the checks below or for the next round.
    store::testing::ClearFaults();
    for (const DefectValue& v : kDefectValues) EXPECT_EQ(StoredAt(kMassDefect, v.name), L"0");
  }
}

}  // namespace
}  // namespace orvanta::testing
