// Running out of memory in the middle of any typical call of each subsystem is a failure result,
// never an exception, and leaves nothing behind that spoils the next call: every allocation that
// a call makes is refused in turn, one run of the call each.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "orvanta/arbitration.h"
#include "orvanta/devices.h"
#include "orvanta/regkey.h"
#include "orvanta/settings.h"
#include "orvanta/valkeys.h"
#if !defined(_WIN32)
#include "platform/named/testing.h"
#endif
#include "tests/registry/failing_allocation.h"
#include "tests/registry/key_test.h"

namespace orvanta::testing {
namespace {

constexpr std::size_t kLargeValueBytes = std::size_t{64} << 20;

class AllocationFailureTest : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
#if !defined(_WIN32)
    // The arbitration's lock files in the test's own folder (Windows has the named objects).
    std::string named_objects = store_folder() + "/named";
    ASSERT_EQ(mkdir(named_objects.c_str(), 0700), 0);
    named::testing::UseRuntimeFolder(named_objects);
#endif
    ASSERT_TRUE(key_.IsValid());
    ASSERT_EQ(key_.WriteStr(L"Text", L"stored text"), 1);
    CStringArray list;
    list.Add(L"first");
    list.Add(L"second");
    ASSERT_EQ(key_.WriteMultiStr(L"List", list), 1);
    ASSERT_EQ(KWritePrivateProfileStr(L"Profile", L"Text", L"profile text"), 1);
    ASSERT_EQ(KWritePrivateProfileStr(L"Global", L"Orvanta Path", L"/opt/orvanta"), 1);
    ASSERT_EQ(SetOrvantaMSPeakDetectionType(kPeakDetectionAlgorithm2), 1);
    device_.name = L"Pump";
    device_.device_type = eLC;
    ASSERT_EQ(AddOrReplaceDeviceInfo(device_), 1);
    ASSERT_EQ(AddDeviceToCurrentConfig(device_.name), 1);
  }

  CKRegKey key_{HKEY_CURRENT_USER, L"Values", 1, 0};
  device_info device_;
};

// A call, and the check, made with memory to spare, that the run before it left everything as it
// should be. Both give 1 when they succeed.
struct TypicalCall {
  const char* what;
  std::function<int()> call;
  std::function<int()> afterwards;
  // Made with memory to spare before each run of the call, to send every run down the same path.
  std::function<void()> before = nullptr;
};

TEST_F(AllocationFailureTest, EachRefusedAllocationIsAFailureResultAndTheNextCallSucceeds) {
  CString text;
  CStringArray names;
  CArray<device_info, device_info&> devices;
  const TypicalCall calls[] = {
      {"CKRegKey and ReadInt",
       [] {
         CKRegKey key(HKEY_CURRENT_USER, L"Values", 0, 0);
         int value = 0;
         return key.WriteInt(L"Number", 7) && key.ReadInt(L"Number", &value) && value == 7 ? 1 : 0;
       },
       nullptr},
      {"ReadStr leaves its key object closed",
       [&] { return key_.ReadStr(L"Text", text) && text == L"stored text" ? 1 : 0; },
       [&] { return key_.WriteStr(L"After", L"written"); }},
      {"ReadMultiStr", [&] { return key_.ReadMultiStr(L"List", names); }, nullptr},
      {"GetSubkeyNames of a parent-based key",
       [&] {
         CKRegKey child(key_, L"Child", 1, 0);
         return child.IsValid() && key_.GetSubkeyNames(names) && names.GetSize() == 1 ? 1 : 0;
       },
       nullptr},
      {"KGetPrivateProfileStr", [&] { return KGetPrivateProfileStr(L"Profile", L"Text", text); },
       nullptr},
      {"KEnumKeys", [&] { return KEnumKeys(L"", names) > 0 ? 1 : 0; }, nullptr},
      {"GetOrvantaMSPeakDetectionType",
       [] {
         ePeakDetectionAlgorithm type = kPeakDetectionAlgorithm1;
         return GetOrvantaMSPeakDetectionType(type) && type == kPeakDetectionAlgorithm2 ? 1 : 0;
       },
       nullptr},
      {"GetOrvantaSystemPath", [&] { return GetOrvantaSystemPath(text); }, nullptr},
      {"GetOrvantaProportionalFontName, a default written back",
       [&] { return GetOrvantaProportionalFontName(text); }, nullptr,
       [] { CKRegKey(HKEY_CURRENT_USER, L"Global", 0, 0).Delete(L"Kelplt_ProporPitchFontName"); }},
      {"SetOrvantaMassDefect", [] { return SetOrvantaMassDefect(1, 2.5, 3, 4.5); }, nullptr},
      {"CIntRangeValKey Load and Save",
       [&] {
         CIntRangeValKey range(key_, L"Ranges", L"Record", 1, 0);
         return range.IsValid() && range.Save() && range.Load() ? 1 : 0;
       },
       nullptr},
      {"GetConfiguredDevicesInfo",
       [&] { return GetConfiguredDevicesInfo(devices, 1) == 1 ? 1 : 0; }, nullptr},
      {"GetDeviceInfo", [&] { return GetDeviceInfo(device_); }, nullptr},
      // A refused allocation that left the arbitration's mutex held would make the next call wait
      // for ever.
      {"EnterInstrumentUser", [] { return EnterInstrumentUser() ? 1 : 0; }, nullptr},
      {"GetDeviceTypeInfo",
       [] {
         CArray<device_type_info, device_type_info&> types;
         return GetDeviceTypeInfo(types) == 7 ? 1 : 0;
       },
       nullptr},
  };
  for (const TypicalCall& c : calls) {
    SCOPED_TRACE(c.what);
    const std::function<int()>& afterwards = c.afterwards ? c.afterwards : c.call;
    for (std::size_t allowed = 0;; ++allowed) {
      SCOPED_TRACE(::testing::Message() << "allocation " << allowed << " refused");
      if (c.before) c.before();
      int result = 0;
      std::size_t refused = 0;
      {
        FailingAllocations failing([allowed] { FailAllocationAfter(allowed); });
        try {
          result = c.call();
        } catch (...) {
          result = -1;
        }
        refused = RefusedAllocations();
      }
      ASSERT_NE(result, -1) << "an exception left the library";
      // An open refused for want of memory makes the key object not valid, as any refused open
      // does; Init makes it valid again.
      if (!key_.IsValid()) {
        ASSERT_EQ(key_.Init(HKEY_CURRENT_USER, L"Values", 0), 1);
      }
      ASSERT_EQ(HeldHandles(), 0);
      ASSERT_EQ(afterwards(), 1);
      if (refused == 0) {
        EXPECT_EQ(result, 1) << "the call failed with memory to spare";
        break;
      }
    }
  }
}

// A value that is not text is refused before its data is read, so a large binary value asked
// for as text costs no allocation of its size: nothing throws, the answer is 0 and the key object
// stays usable.
TEST_F(AllocationFailureTest, TextAndListReadsOfALargeBinaryValueRefuseItBeforeAllocating) {
  std::vector<unsigned char> block(kLargeValueBytes, 0x41);
  ASSERT_EQ(key_.WriteBin(L"Large", block.data(), static_cast<DWORD>(block.size())), 1);
  ASSERT_EQ(
      KWritePrivateProfileBin(L"Profile", L"Large", block.data(), static_cast<int>(block.size())),
      1);
  CString text(L"unchanged");
  CStringArray list;
  char narrow[64] = "unchanged";
  const struct {
    const char* what;
    std::function<int()> read;
  } reads[] = {
      {"ReadStr", [&] { return key_.ReadStr(L"Large", text); }},
      {"narrow ReadStr", [&] { return key_.ReadStr(L"Large", narrow, sizeof narrow); }},
      {"ReadMultiStr", [&] { return key_.ReadMultiStr(L"Large", list); }},
      {"KGetPrivateProfileStr", [&] { return KGetPrivateProfileStr(L"Profile", L"Large", text); }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.what);
    int result = -1;
    std::size_t refused = 0;
    {
      FailingAllocations failing([] { FailAllocationsOfAtLeast(kLargeValueBytes / 2); });
      try {
        result = r.read();
      } catch (...) {
        result = -1;
      }
      refused = RefusedAllocations();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(refused, 0u) << "the value's size was allocated before its type was checked";
    EXPECT_EQ(key_.WriteStr(L"After", L"written"), 1) << "the key object kept a read handle";
  }
  EXPECT_EQ(text, L"unchanged");
  EXPECT_STREQ(narrow, "unchanged");
  EXPECT_EQ(list.GetSize(), 0);
}

}  // namespace
}  // namespace orvanta::testing
