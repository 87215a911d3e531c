// Installation paths, folders and versions.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/hooks/testing.h"
#include "tests/settings/settings_test.h"

namespace orvanta::testing {
namespace {

using Getter = int (*)(CString&);
using Setter = int (*)(CString);

// Preloaded into an output before a call that should fail. An empty string would not do, because a
// getter that cleared its output on failure would then look the same as one that left it alone.
constexpr wchar_t kUntouched[] = L"untouched";
const Place kTabulex{HKEY_LOCAL_MACHINE, L"Tabulex"};
const Place kDefaultFolders{HKEY_CURRENT_USER, L"DefaultFolders"};
// A full path below the root. Tests pass it to StoreValue as it stands, whereas the keys held in a
// Place go through Product() first.
constexpr wchar_t kPlatformKey[] = L"SOFTWARE\\Corvath Rozivizude\\Global";

class PathsTest : public SettingsTest {};

// --- getters with no default: the value, or 0 and the output unchanged ---

struct PlainGetter {
  const char* name;
  Getter get;
  Place place;
  const wchar_t* value;
};

const PlainGetter kPlainGetters[] = {
    {"GetOrvantaPath", GetOrvantaPath, kMachineGlobal, L"Orvanta Path"},
    {"GetTabulexTemplateExtension", GetTabulexTemplateExtension, kTabulex, L"Template Extension"},
    {"GetTabulexTemplateFilter", GetTabulexTemplateFilter, kTabulex, L"Template Filter"},
};

TEST_F(PathsTest, PlainGettersFailWithTheOutputUnchangedWhenNothingIsStored) {
  for (const PlainGetter& row : kPlainGetters) {
    SCOPED_TRACE(row.name);
    CString out = kUntouched;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, kUntouched);
  }
}

// Storing the value under the same key and name in the opposite root shows that a getter does not
// fall back to that root when its own has nothing.
TEST_F(PathsTest, PlainGettersIgnoreTheValueInTheOtherRoot) {
  for (const PlainGetter& row : kPlainGetters) {
    SCOPED_TRACE(row.name);
    Store({OtherRoot(row.place.root), row.place.key}, row.value, L"elsewhere");
    CString out = kUntouched;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, kUntouched);
  }
}

TEST_F(PathsTest, PlainGettersReadTheirStoredValue) {
  for (const PlainGetter& row : kPlainGetters) {
    SCOPED_TRACE(row.name);
    // The text contains the value name, so the two Tabulex rows, which share one key, expect
    // different results. A getter that read its neighbour's value would return "stored Template
    // Filter" where "stored Template Extension" is due.
    std::wstring text = std::wstring(L"stored ") + row.value;
    Store(row.place, row.value, text);
    CString out = kUntouched;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(std::wstring(out.GetString()), text);
  }
}

TEST_F(PathsTest, PlainGettersReturnExpandableTextUnexpanded) {
  for (const PlainGetter& row : kPlainGetters) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(StoreValue(row.place.root, Product(row.place.key), row.value, REG_EXPAND_SZ,
                         TextBytes(L"%ProgramFiles%\\x")),
              ERROR_SUCCESS);
    CString out;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, L"%ProgramFiles%\\x");
  }
}

TEST_F(PathsTest, PlainGettersRefuseAValueThatIsNotText) {
  for (const PlainGetter& row : kPlainGetters) {
    SCOPED_TRACE(row.name);
    // Four bytes are a well-formed REG_DWORD, so the refusal comes from the type and not from
    // damaged data. The number is not converted to text either: the result is 0 and the output
    // stays as it was.
    ASSERT_EQ(
        StoreValue(row.place.root, Product(row.place.key), row.value, REG_DWORD, Bytes{1, 0, 0, 0}),
        ERROR_SUCCESS);
    CString out = kUntouched;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, kUntouched);
  }
}

// A failed read can still leave a trace. The Tabulex getter creates its missing key but writes no
// value into it, hence the empty list of names, while GetOrvantaPath leaves its missing key
// missing.
TEST_F(PathsTest, TabulexGettersCreateTheirKeyAndGetOrvantaPathDoesNot) {
  CString out;
  EXPECT_EQ(GetOrvantaPath(out), 0);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"Global")));
  EXPECT_EQ(GetTabulexTemplateFilter(out), 0);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"Tabulex")));
  EXPECT_EQ(StoredValueNames(HKEY_LOCAL_MACHINE, Product(L"Tabulex")), std::vector<std::wstring>());
}

// --- derived paths ---

struct DerivedPath {
  const char* name;
  Getter get;
  const wchar_t* expected;  // with a product path of C:\Orvanta
};

// The expected texts are compared with case, so the lower-case "system\\temp" of the temp path is
// part of what callers get, although its siblings use "System".
const DerivedPath kDerivedPaths[] = {
    {"GetOrvantaSystemPath", GetOrvantaSystemPath, L"C:\\Orvanta\\System"},
    {"GetOrvantaProgramPath", GetOrvantaProgramPath, L"C:\\Orvanta\\System\\Programs"},
    {"GetOrvantaTempPath", GetOrvantaTempPath, L"C:\\Orvanta\\system\\temp"},
    {"GetOrvantaHTMLHelpFile", GetOrvantaHTMLHelpFile,
     L"C:\\Orvanta\\System\\Programs\\orvanta.chm"},
    {"GetPentrelHelpFile", GetPentrelHelpFile, L"C:\\Orvanta\\System\\Programs\\Pentrel.HLP"},
};

TEST_F(PathsTest, DerivedPathsAppendTheirSuffixToTheProductPath) {
  StoreProductPath(L"C:\\Orvanta");
  for (const DerivedPath& row : kDerivedPaths) {
    SCOPED_TRACE(row.name);
    CString out = kUntouched;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, row.expected);
  }
}

TEST_F(PathsTest, DerivedPathsKeepATrailingBackslashOfTheProductPath) {
  StoreProductPath(L"C:\\Orvanta\\");
  for (const DerivedPath& row : kDerivedPaths) {
    SCOPED_TRACE(row.name);
    CString out;
    EXPECT_EQ(row.get(out), 1);
    std::wstring expected = row.expected;
    // "C:\\Orvanta\\" is 11 characters long, so the extra backslash goes in at index 11 and gives
    // "C:\\Orvanta\\\\System". The getters append a suffix with its own backslash and do not merge
    // the two.
    expected.insert(std::wstring(L"C:\\Orvanta\\").size(), L"\\");
    EXPECT_EQ(std::wstring(out.GetString()), expected);
  }
}

TEST_F(PathsTest, DerivedPathsFailWithTheOutputUnchangedWithoutAProductPath) {
  for (const DerivedPath& row : kDerivedPaths) {
    SCOPED_TRACE(row.name);
    CString out = kUntouched;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, kUntouched);
  }
}

// --- default folders ---

struct DefaultFolder {
  const char* name;
  Getter get;
  Setter set;
  const wchar_t* value;
  const wchar_t* derived;  // with a product path of C:\Orvanta
};

const DefaultFolder kDefaultFoldersRows[] = {
    {"MethodPath", GetOrvantaMethodPath, SetOrvantaMethodPath, L"MethodsFolders",
     L"C:\\Orvanta\\Methods"},
    {"DataPath", GetOrvantaDataPath, SetOrvantaDataPath, L"DataFolders", L"C:\\Orvanta\\Data"},
    {"TemplatesPath", GetOrvantaTemplatesPath, SetOrvantaTemplatesPath, L"ReportTemplatesFolders",
     L"C:\\Orvanta\\Templates"},
};

// The first call finds no folder, derives one from the product path and saves it under the user
// root. From then on the saved text wins, so a derived default stays fixed after its first use.
TEST_F(PathsTest, DefaultFolderOnAFreshProfileIsDerivedAndWrittenBack) {
  StoreProductPath(L"C:\\Orvanta");
  for (const DefaultFolder& row : kDefaultFoldersRows) {
    SCOPED_TRACE(row.name);
    CString out;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, row.derived);
    EXPECT_EQ(StoredAt(kDefaultFolders, row.value), row.derived);
    // Later calls read it back, even once the product path has changed.
    StoreProductPath(L"E:\\Moved");
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, row.derived);
    // Without this the next row would derive its folder from E:\\Moved and miss its expected text.
    StoreProductPath(L"C:\\Orvanta");
  }
}

TEST_F(PathsTest, DefaultFolderSetterStoresTextInTheUserRootAndTheGetterReadsItBack) {
  // With a product path present the getter could also derive a folder, so reading back D:\\Runs
  // proves that the stored text takes precedence over the derived one.
  StoreProductPath(L"C:\\Orvanta");
  for (const DefaultFolder& row : kDefaultFoldersRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.set(L"D:\\Runs"), 1);
    Stored stored = StoredValue(HKEY_CURRENT_USER, Product(L"DefaultFolders"), row.value);
    EXPECT_EQ(stored.type, REG_SZ);
    // Comparing raw bytes, and not just the text, also covers the terminating zero that the setter
    // has to store.
    EXPECT_EQ(stored.data, TextBytes(L"D:\\Runs"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"DefaultFolders")));
    CString out;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, L"D:\\Runs");
  }
}

TEST_F(PathsTest, DefaultFolderWithoutProductPathFailsAndStoresNothing) {
  for (const DefaultFolder& row : kDefaultFoldersRows) {
    SCOPED_TRACE(row.name);
    CString out = kUntouched;
    EXPECT_EQ(row.get(out), 0);
    EXPECT_EQ(out, kUntouched);
  }
  // Checked once after the loop, so it covers all the rows: a getter that cannot derive a folder
  // must not leave even an empty key behind.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product(L"DefaultFolders")));
}

TEST_F(PathsTest, DefaultFolderWhoseWriteBackFailsStillReturnsTheDerivedFolder) {
  StoreProductPath(L"C:\\Orvanta");
  for (const DefaultFolder& row : kDefaultFoldersRows) {
    SCOPED_TRACE(row.name);
    // Arms one failure for the next key creation, which is the step the write-back needs on a
    // fresh profile. The getter still reports 1, so its caller cannot tell that the folder was not
    // saved.
    store::testing::FailNext(store::Operation::kCreateKey, ERROR_ACCESS_DENIED, 1);
    CString out;
    EXPECT_EQ(row.get(out), 1);
    EXPECT_EQ(out, row.derived);
    // Clears any failure still armed, so that it cannot hit the check below or the next row.
    store::testing::ClearFaults();
    EXPECT_EQ(StoredAt(kDefaultFolders, row.value), L"<no text value>");
  }
}

// --- the report application ---

TEST_F(PathsTest, TabulexProgramPathNameJoinsTheProgramFolderAndTheExecutable) {
  StoreProductPath(L"C:\\Orvanta");
  Store(kTabulex, L"Executable", L"Report.exe");
  CString out;
  EXPECT_EQ(GetTabulexProgramPathName(out), 1);
  EXPECT_EQ(out, L"C:\\Orvanta\\System\\Programs\\Report.exe");
}

// The product path is there, so the call gets as far as the Tabulex key, creates it and then fails
// for lack of an Executable value.
TEST_F(PathsTest, TabulexProgramPathNameWithoutExecutableFailsAndCreatesTheKey) {
  StoreProductPath(L"C:\\Orvanta");
  CString out = kUntouched;
  EXPECT_EQ(GetTabulexProgramPathName(out), 0);
  EXPECT_EQ(out, kUntouched);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"Tabulex")));
}

// The product path is needed before the Tabulex key is opened. When it is missing the call stops
// there, which is why the key is not created, unlike in the test above.
TEST_F(PathsTest, TabulexProgramPathNameWithoutProductPathLeavesTheKeyAlone) {
  CString out = kUntouched;
  EXPECT_EQ(GetTabulexProgramPathName(out), 0);
  EXPECT_EQ(out, kUntouched);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"Tabulex")));
}

// --- versions ---

TEST_F(PathsTest, VersionIsTheStoredTextAndIsReadOnce) {
  Store(kMachineGlobal, L"Version", L"4.2");
  const CString& version = GetOrvantaVersionString();
  EXPECT_EQ(version, L"4.2");
  Store(kMachineGlobal, L"Version", L"5.0");
  // The same address shows that callers share one cached object, so a reference taken earlier
  // stays usable. The test needs the cache to be unfilled when it starts, or 4.2 would not be read
  // at all.
  EXPECT_EQ(&GetOrvantaVersionString(), &version);
  EXPECT_EQ(GetOrvantaVersionString(), L"4.2");
}

TEST_F(PathsTest, VersionAfterItsFirstCallDoesNotTouchTheStore) {
  Store(kMachineGlobal, L"Version", L"4.2");
  Store(kMachineGlobal, L"ProductVersion", L"4.2.1");
  // These calls fill both caches. They are assertions because the armed failures below say nothing
  // about caching if either cache is still unfilled.
  ASSERT_EQ(GetOrvantaVersionString(), L"4.2");
  ASSERT_EQ(GetOrvantaProductVersionStr(), L"4.2.1");
  // Any store call now would take one of these failures.
  for (store::Operation operation :
       {store::Operation::kOpenKey, store::Operation::kQueryValue, store::Operation::kCloseKey}) {
    store::testing::FailNext(operation, ERROR_ACCESS_DENIED, 1);
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(GetOrvantaVersionString(), L"4.2");
    EXPECT_EQ(GetOrvantaProductVersionStr(), L"4.2.1");
  }
  // Getting the armed failure back proves that no store call used it up. The texts alone would not
  // show this, since a getter could try the store, fail and fall back on its cached text.
  EXPECT_EQ(store::TakeFault(store::Operation::kOpenKey), ERROR_ACCESS_DENIED);
  EXPECT_EQ(store::TakeFault(store::Operation::kQueryValue), ERROR_ACCESS_DENIED);
  EXPECT_EQ(store::TakeFault(store::Operation::kCloseKey), ERROR_ACCESS_DENIED);
}

// The fallback text is cached just like a stored one, so a version written later does not show up
// once the getter has been called.
TEST_F(PathsTest, MissingVersionIsEngineeringAndStaysSoAfterItIsWritten) {
  EXPECT_EQ(GetOrvantaVersionString(), L"(Engineering)");
  Store(kMachineGlobal, L"Version", L"2.1");
  EXPECT_EQ(GetOrvantaVersionString(), L"(Engineering)");
}

TEST_F(PathsTest, VersionInTheUserRootDoesNotCount) {
  Store(kUserGlobal, L"Version", L"2.1");
  EXPECT_EQ(GetOrvantaVersionString(), L"(Engineering)");
}

// An empty text counts as not yet cached. The first two calls return "" and read again, the third
// finds 3.0 and keeps it, and the empty text stored after that is ignored. An empty value is also
// not replaced by "(Engineering)", which stands for a missing one.
TEST_F(PathsTest, EmptyVersionIsReturnedAndReadAgainOnTheNextCall) {
  Store(kMachineGlobal, L"Version", L"");
  EXPECT_EQ(GetOrvantaVersionString(), L"");
  EXPECT_EQ(GetOrvantaVersionString(), L"");
  Store(kMachineGlobal, L"Version", L"3.0");
  EXPECT_EQ(GetOrvantaVersionString(), L"3.0");
  Store(kMachineGlobal, L"Version", L"");
  EXPECT_EQ(GetOrvantaVersionString(), L"3.0");
}

TEST_F(PathsTest, ProductVersionIsItsOwnStoredText) {
  Store(kMachineGlobal, L"Version", L"2.1");
  Store(kMachineGlobal, L"ProductVersion", L"2.1 SP3");
  EXPECT_EQ(GetOrvantaProductVersionStr(), L"2.1 SP3");
  EXPECT_EQ(GetOrvantaVersionString(), L"2.1");
  Store(kMachineGlobal, L"ProductVersion", L"9");
  EXPECT_EQ(GetOrvantaProductVersionStr(), L"2.1 SP3");
}

TEST_F(PathsTest, MissingProductVersionIsTheVersion) {
  Store(kMachineGlobal, L"Version", L"2.1");
  EXPECT_EQ(GetOrvantaProductVersionStr(), L"2.1");
  // The product version falls back to the version's text but holds it in an object of its own, so
  // the two references must differ even when the texts are equal.
  EXPECT_NE(&GetOrvantaProductVersionStr(), &GetOrvantaVersionString());
}

// The fallback runs from ProductVersion to Version to "(Engineering)". The end result is cached,
// so the 7 stored afterwards has no effect.
TEST_F(PathsTest, MissingProductVersionAndVersionIsEngineering) {
  EXPECT_EQ(GetOrvantaProductVersionStr(), L"(Engineering)");
  Store(kMachineGlobal, L"ProductVersion", L"7");
  EXPECT_EQ(GetOrvantaProductVersionStr(), L"(Engineering)");
}

TEST_F(PathsTest, ConcurrentFirstCallsAllSeeTheWholeVersion) {
  // A text this long makes a half-filled string likely to show, and the "p" added to the product
  // version reveals a mix-up of the two caches.
  const std::wstring long_version(2000, L'v');
  Store(kMachineGlobal, L"Version", long_version);
  Store(kMachineGlobal, L"ProductVersion", long_version + L"p");
  constexpr int kThreads = 16;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<const CString*> versions(kThreads), products(kThreads);
  std::vector<std::wstring> version_texts(kThreads), product_texts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it. Results go into
    // slots sized beforehand, one per thread, so the vectors need no lock.
    threads.emplace_back([&, t] {
      ++ready;
      while (!go.load()) std::this_thread::yield();
      // Half start with each, so that both caches are filled by racing threads.
      const CString* first =
          t % 2 == 0 ? &GetOrvantaVersionString() : &GetOrvantaProductVersionStr();
      const CString* second =
          t % 2 == 0 ? &GetOrvantaProductVersionStr() : &GetOrvantaVersionString();
      // Sorts the results by getter and not by call order. Thread 3 is odd, so its first call gave
      // the product version and versions[3] takes the second.
      versions[static_cast<std::size_t>(t)] = t % 2 == 0 ? first : second;
      products[static_cast<std::size_t>(t)] = t % 2 == 0 ? second : first;
      // The text is copied inside the thread, right after the calls. Read after the join, a string
      // that was still being filled when it was handed out could already look complete.
      version_texts[static_cast<std::size_t>(t)] =
          versions[static_cast<std::size_t>(t)]->GetString();
      product_texts[static_cast<std::size_t>(t)] =
          products[static_cast<std::size_t>(t)]->GetString();
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  // Released once all 16 threads have counted themselves in, so that their first calls overlap as
  // much as possible.
  go = true;
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(versions[t], versions[0]);
    EXPECT_EQ(products[t], products[0]);
    EXPECT_EQ(version_texts[t], long_version);
    EXPECT_EQ(product_texts[t], long_version + L"p");
  }
}

// --- platform folders ---

struct PlatformFolder {
  const char* name;
  // Returns the text itself with no status, so a failure can be seen only as an empty string.
  CString (*get)();
  const wchar_t* value;
};

const PlatformFolder kPlatformFolders[] = {
    {"GetPlinthPath", GetPlinthPath, L"PlatformPath"},
    {"GetPlinthSecurityFolder", GetPlinthSecurityFolder, L"IniFilesPath"},
};

struct PlatformCase {
  const char* name;
  DWORD type;
  Bytes data;
  std::wstring expected;
};

// Drops the last two bytes, which are the terminating zero: "abc" takes 8 bytes with it and 6
// without.
Bytes Unterminated(const std::wstring& text) {
  Bytes bytes = TextBytes(text);
  bytes.resize(bytes.size() - 2);
  return bytes;
}

// The two sides of the limit. With its zero, 259 characters fill 260 places and fit, while 260
// characters need 261 and do not. These strings must stay above the table, which copies them
// during start-up in order of definition.
const std::wstring k259(259, L'p');
const std::wstring k260(260, L'p');

// The embedded-zero row passes a length of 5 because a plain literal would end at "ab". The binary
// and list rows hold readable text, so their empty results come from the type alone.
const PlatformCase kPlatformCases[] = {
    {"plain text", REG_SZ, TextBytes(L"C:\\Platform"), L"C:\\Platform"},
    {"expandable, unexpanded", REG_EXPAND_SZ, TextBytes(L"%SystemDrive%\\Platform"),
     L"%SystemDrive%\\Platform"},
    {"259 characters, whole", REG_SZ, TextBytes(k259), k259},
    {"260 characters, too long", REG_SZ, TextBytes(k260), L""},
    {"261 characters, too long", REG_SZ, TextBytes(k260 + L"p"), L""},
    {"ends at the first zero", REG_SZ, TextBytes(std::wstring(L"ab\0cd", 5)), L"ab"},
    {"zero-length value", REG_SZ, Bytes{}, L""},
    {"empty text", REG_SZ, TextBytes(L""), L""},
    {"unterminated, short", REG_SZ, Unterminated(L"abc"), L"abc"},
    {"unterminated, fills the buffer", REG_SZ, Unterminated(k260), L""},
    {"binary", REG_BINARY, TextBytes(L"C:\\Platform"), L""},
    {"double word", REG_DWORD, Bytes{1, 0, 0, 0}, L""},
    {"list", REG_MULTI_SZ, Bytes{'a', 0, 0, 0, 0, 0}, L""},
};

// The cases overwrite one value in turn and expect the new result at once, so these getters must
// read the store on every call and not cache as the version getters do.
TEST_F(PathsTest, PlatformFoldersTakeOnlyTextThatFitsTheirBuffer) {
  for (const PlatformFolder& folder : kPlatformFolders) {
    for (const PlatformCase& c : kPlatformCases) {
      SCOPED_TRACE(std::string(folder.name) + ": " + c.name);
      ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, kPlatformKey, folder.value, c.type, c.data),
                ERROR_SUCCESS);
      EXPECT_EQ(std::wstring(folder.get().GetString()), c.expected);
    }
  }
}

TEST_F(PathsTest, PlatformFoldersAreEmptyWithoutTheirKeyOrValue) {
  for (const PlatformFolder& folder : kPlatformFolders) {
    SCOPED_TRACE(folder.name);
    EXPECT_EQ(folder.get(), L"");
  }
  // Creates the key with an unrelated value, so the second loop tests a missing value where the
  // first tested a missing key.
  ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, kPlatformKey, L"Other", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
  for (const PlatformFolder& folder : kPlatformFolders) {
    SCOPED_TRACE(folder.name);
    EXPECT_EQ(folder.get(), L"");
  }
}

TEST_F(PathsTest, PlatformFoldersUseTheAbsoluteKeyOfTheMachineRootOnly) {
  for (const PlatformFolder& folder : kPlatformFolders) {
    SCOPED_TRACE(folder.name);
    ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, kPlatformKey, folder.value, REG_SZ, TextBytes(L"u")),
              ERROR_SUCCESS);
    ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, Product(kPlatformKey), folder.value, REG_SZ,
                         TextBytes(L"below the product key")),
              ERROR_SUCCESS);
    // Both decoys are in place and the real value is not, so a getter that looked in the user root
    // or below the product key would return text here.
    EXPECT_EQ(folder.get(), L"");
    ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, kPlatformKey, folder.value, REG_SZ, TextBytes(L"m")),
              ERROR_SUCCESS);
    // Moving the product key must not affect the lookup. It is set back below so that the next row
    // does not run under the moved key.
    SetTopRegistryKey(L"Software\\Elsewhere\\");
    EXPECT_EQ(folder.get(), L"m");
    SetTopRegistryKey(L"Software\\Kelvane\\Orvanta\\");
  }
}

}  // namespace
}  // namespace orvanta::testing
