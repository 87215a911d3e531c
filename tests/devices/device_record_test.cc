// One device record: writing it, reading it back, the device types and the keys handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orvanta/devices.h"
#include "platform/store/hooks/testing.h"
#include "tests/devices/device_test.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// These tests check the writer against raw stored values and the reader against values seeded
// directly, so a mistake that both functions shared would still show.
class DeviceRecordTest : public DeviceTest {};

// The value names in the order the writer stores them.
const std::vector<std::wstring> kWriteOrder = {
    L"UI",         L"CFGUI",          L"Status",           L"VirDev",       L"Description",
    L"ReqDev",     L"HlpFName",       L"HlpFLbl",          L"TuneHlpFName", L"TuneHlpFLbl",
    L"Version",    L"OrvaVersion",    L"DirectControlOCX", L"Device Type",  L"AppID",
    L"ServerName", L"ServerShortName"};

TEST_F(DeviceRecordTest, WrittenRecordHoldsEveryValueAndReadsBackMemberByMember) {
  device_info written = DistinctRecord(L"Pump", L"w", eAS);
  ASSERT_EQ(AddOrReplaceDeviceInfo(written), 1);

  std::vector<std::wstring> stored = StoredValueNames(HKEY_LOCAL_MACHINE, DevicePath(L"Pump"));
  std::vector<std::wstring> expected = kWriteOrder;
  // Sorting both lists makes this a check of which values exist, with none missing and none extra;
  // the order of writing plays no part here.
  std::sort(stored.begin(), stored.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored, expected);
  // Type and raw bytes are compared, not just the text, so a value stored under another registry
  // type would fail. The device type is no text member and is checked on its own below.
  for (const TextMember& text : kTextMembers) {
    Stored value = StoredValue(HKEY_LOCAL_MACHINE, DevicePath(L"Pump"), text.value_name);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ)) << text.value_name;
    EXPECT_EQ(value.data, TextBytes((written.*text.member).GetString())) << text.value_name;
  }
  // The type is stored as the decimal text of its enum number, so eAS becomes "3".
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Pump"), L"Device Type"), L"3");

  // Only the name is set before reading, so whatever else matches must have come from the store.
  device_info read;
  read.name = L"Pump";
  ASSERT_EQ(GetDeviceInfo(read), 1);
  for (const TextMember& text : kTextMembers) {
    EXPECT_EQ(read.*text.member, written.*text.member) << text.value_name;
  }
  EXPECT_EQ(read.name, L"Pump");
  EXPECT_EQ(read.device_type, eAS);
}

TEST_F(DeviceRecordTest, EmptyMembersAreStoredAsEmptyText) {
  device_info record;
  record.name = L"Blank";
  ASSERT_EQ(AddOrReplaceDeviceInfo(record), 1);
  for (const TextMember& text : kTextMembers) {
    EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Blank"), text.value_name), L"")
        << text.value_name;
  }
  // A default-made record has the unknown type, which is written as "-1" rather than left out.
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Blank"), L"Device Type"), L"-1");
}

TEST_F(DeviceRecordTest, AWriteThatFailsPartWayLeavesNoneOfTheRecord) {
  // The record is written whole or not at all: a new device gets no key (0), an existing one keeps
  // every value it had (1, as its writes are not checked).
  device_info kept = DistinctRecord(L"Kept", L"old", eLC);
  ASSERT_EQ(AddOrReplaceDeviceInfo(kept), 1);
  struct Case {
    const wchar_t* name;
    int result;
  };
  for (const Case& c : {Case{L"New", 0}, Case{L"Kept", 1}}) {
    // Counted in kWriteOrder, these are the first value (UI), one in the middle (Version) and the
    // last of the 17 (ServerShortName). A failure at 17 comes when sixteen values have already
    // been set, and none of them may remain.
    for (int failing : {1, 11, 17}) {
      SCOPED_TRACE(::testing::PrintToString(std::wstring(c.name)) + " " + std::to_string(failing));
      // Taken anew in each round. As a failed write must change nothing, "New" is still absent and
      // "Kept" still holds its old values when the next round starts.
      Snapshot before = MachineSnapshot();
      // The `failing`th value the call sets fails, and only that one.
      store::testing::BeforeCall(Operation::kSetValue, failing, [] {
        store::testing::FailNext(Operation::kSetValue, ERROR_WRITE_FAULT);
      });
      // Texts and type both differ from those in "Kept", so a single value that got through would
      // change the snapshot.
      device_info record = DistinctRecord(c.name, L"new", eGC);
      EXPECT_EQ(AddOrReplaceDeviceInfo(record), c.result);
      // Disarms what is left of the hook and the fault, so that neither reaches into the next
      // round.
      store::testing::ClearFaults();
      EXPECT_EQ(MachineSnapshot(), before);
    }
  }
}

TEST_F(DeviceRecordTest, ReplacingARecordKeepsOtherValuesAndSubKeys) {
  device_info first = DistinctRecord(L"Pump", L"first", eLC);
  ASSERT_EQ(AddOrReplaceDeviceInfo(first), 1);
  // Neither this value nor the sub key below belongs to the record. Both would be lost if
  // replacing meant deleting the key and making it again.
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, DevicePath(L"Pump").c_str(), L"Driver Note", L"keep"),
            ERROR_SUCCESS);
  SeedKey(DevicePath(L"Pump\\Channels"));

  device_info second = DistinctRecord(L"Pump", L"second", eDetector);
  ASSERT_EQ(AddOrReplaceDeviceInfo(second), 1);
  for (const TextMember& text : kTextMembers) {
    EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Pump"), text.value_name),
              (second.*text.member).GetString());
  }
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Pump"), L"Device Type"), L"4");
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Pump"), L"Driver Note"), L"keep");
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, DevicePath(L"Pump")),
            std::vector<std::wstring>{L"Channels"});
}

TEST_F(DeviceRecordTest, KeyWithOnlyDeviceTypeKeepsTheCallersTextsAndGivesTheSystemVersion) {
  struct Case {
    const wchar_t* stored_version;  // null: no "Version" under "Global"
    const wchar_t* system_version;
  };
  // With no stored version the reader gives "(Engineering)"; with "2.0a" stored it gives that.
  for (const Case& c : {Case{nullptr, L"(Engineering)"}, Case{L"2.0a", L"2.0a"}}) {
    SCOPED_TRACE(c.system_version);
    // The version is cached for the process, so each case runs in a child of its own.
    int result = RunInFreshStore([&] {
      if (c.stored_version != nullptr) SetSystemVersion(c.stored_version);
      SeedDevice(L"Sampler", {{L"Device Type", L"3"}});
      // The type starts as eOther, so the eAS expected at the end can only come from the stored
      // "3".
      device_info record = DistinctRecord(L"Sampler", L"caller", eOther);
      device_info before = record;
      if (GetDeviceInfo(record) != 1) return 1;
      for (const TextMember& text : kTextMembers) {
        std::wstring name = text.value_name;
        // These two texts alone fall back to the system version when their values are missing; the
        // others keep what the caller had.
        bool is_version = name == L"Version" || name == L"OrvaVersion";
        // One branch is a temporary, so the whole expression yields a temporary too; binding it to
        // a const reference keeps it alive until the end of the loop body.
        const CString& expected = is_version ? CString(c.system_version) : before.*text.member;
        if (record.*text.member != expected) return 2;
      }
      // The number tells which check failed: 1 the lookup, 2 a text, 3 the type or the name.
      return record.device_type == eAS && record.name == L"Sampler" ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
  }
}

TEST_F(DeviceRecordTest, MissingDeviceKeyLeavesTheWholeRecordAsTheCallerSetIt) {
  // A sibling device is there, so it is only the record's own key that is missing.
  SeedDevice(L"Other", {{L"UI", L"x"}});
  device_info record = DistinctRecord(L"Missing", L"caller", eGC);
  device_info before = record;
  EXPECT_EQ(GetDeviceInfo(record), 0);
  for (const TextMember& text : kTextMembers) {
    EXPECT_EQ(record.*text.member, before.*text.member) << text.value_name;
  }
  EXPECT_EQ(record.name, L"Missing");
  EXPECT_EQ(record.device_type, eGC);
}

TEST_F(DeviceRecordTest, DeviceTypeIsReadFromDecimalTextAndUnknownOtherwise) {
  struct Case {
    const wchar_t* label;
    DWORD type;  // REG_NONE: no value
    Bytes data;
    eDeviceTypes expected;
  };
  // The bytes of 3 as a little-endian double word. The number would be valid as a type, but only
  // text is accepted, so the result is unknown.
  const Bytes dword_three = {3, 0, 0, 0};
  // The text is parsed with its prefix, so "0x2" gives 2, and the number is not limited to the
  // known types: "42" comes back as 42.
  const std::vector<Case> cases = {
      {L"decimal", REG_SZ, TextBytes(L"5"), eOther},
      {L"hexadecimal", REG_SZ, TextBytes(L"0x2"), eGC},
      {L"expandable", REG_EXPAND_SZ, TextBytes(L"1"), eLC},
      {L"out of range", REG_SZ, TextBytes(L"42"), static_cast<eDeviceTypes>(42)},
      {L"zero", REG_SZ, TextBytes(L"0"), eMS},
      {L"missing", REG_NONE, {}, kUnknownDeviceType},
      {L"double word", REG_DWORD, dword_three, kUnknownDeviceType},
      {L"empty text", REG_SZ, TextBytes(L""), kUnknownDeviceType},
      {L"no number", REG_SZ, TextBytes(L"MS"), kUnknownDeviceType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.label)));
    // The label serves as the device name, giving each case its own key. The key exists even
    // without a type value, so the lookup still returns 1.
    SeedDevice(c.label, {});
    if (c.type != REG_NONE) {
      ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, DevicePath(c.label), L"Device Type", c.type, c.data),
                ERROR_SUCCESS);
    }
    device_info record;
    record.name = c.label;
    // No case expects eDetector, so a type left untouched would fail. Unlike a missing text, a
    // missing or unreadable type does not keep the caller's value.
    record.device_type = eDetector;
    ASSERT_EQ(GetDeviceInfo(record), 1);
    EXPECT_EQ(record.device_type, c.expected);
  }
}

TEST_F(DeviceRecordTest, DefaultMadeRecordsHaveEmptyTextsAndTheUnknownType) {
  device_info record;
  for (const TextMember& text : kTextMembers) EXPECT_TRUE((record.*text.member).IsEmpty());
  EXPECT_TRUE(record.name.IsEmpty());
  EXPECT_EQ(record.device_type, kUnknownDeviceType);
  EXPECT_EQ(device_type_info().type, kUnknownDeviceType);
}

TEST_F(DeviceRecordTest, TranslateGivesEachTypesTextIntoTheCallersString) {
  struct Case {
    int type;
    const wchar_t* text;
  };
  // Covers 0 to 6, then the first number past the end, the unknown type's -1 and one far outside;
  // these last three give "Invalid".
  for (const Case& c : {Case{0, L"MS"}, Case{1, L"LC"}, Case{2, L"GC"}, Case{3, L"AS"},
                        Case{4, L"Detector"}, Case{5, L"Other"}, Case{6, L"All"},
                        Case{7, L"Invalid"}, Case{-1, L"Invalid"}, Case{100000, L"Invalid"}}) {
    SCOPED_TRACE(c.type);
    CString text = L"stale text";
    CString& result = TranslateDeviceTypeToString(static_cast<eDeviceTypes>(c.type), text);
    // The result must be the caller's own string, not a copy or a shared buffer.
    EXPECT_EQ(&result, &text);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(DeviceRecordTest, TypeInfoListsTheSevenTypesInOrderAndDropsWhatTheArrayHeld) {
  CArray<device_type_info, device_type_info&> types;
  device_type_info stale;
  stale.name = L"stale";
  types.Add(stale);
  // Seven and not eight: the stale entry is gone, so the array is refilled and not appended to.
  ASSERT_EQ(GetDeviceTypeInfo(types), 7);
  ASSERT_EQ(types.GetSize(), 7);
  const wchar_t* texts[] = {L"MS", L"LC", L"GC", L"AS", L"Detector", L"Other", L"All"};
  for (int i = 0; i < 7; ++i) {
    // Each position equals the type's number, so callers may index the list by type.
    EXPECT_EQ(types[i].type, static_cast<eDeviceTypes>(i));
    EXPECT_EQ(types[i].name, texts[i]);
  }
}

TEST_F(DeviceRecordTest, DevicesRegistryKeyIsDevices) {
  CString path = L"stale";
  GetDevicesRegistryKey(path);
  // The bare key name, without the product's path or a trailing backslash, replaces the old text.
  EXPECT_EQ(path, L"Devices");
}

TEST_F(DeviceRecordTest, MassSpecDefaultsKeyIsRemadeInPlaceWhetherOrNotItExists) {
  SeedKey(Product(L"Global"));
  const std::wstring defaults = Product(L"Defaults\\Mass Spectrometer");
  // The missing key has to come first, as the one seeded in the second round stays.
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists);
    if (exists) SeedKey(defaults);
    // The object starts out valid on another key, so an invalid one after the first round shows
    // that the call really remade it.
    NamedKey key(HKEY_LOCAL_MACHINE, L"Global", 0, 0);
    ASSERT_EQ(key.IsValid(), 1);
    EXPECT_EQ(GetMassSpecDefaultsKey(key), exists ? 1 : 0);
    // The name is set even when the key does not exist; only the validity and the return value
    // tell the two cases apart.
    EXPECT_EQ(key.name(), defaults);
    EXPECT_EQ(key.IsValid(), exists ? 1 : 0);
  }
  EXPECT_EQ(StoredValueNames(HKEY_LOCAL_MACHINE, defaults), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace orvanta::testing
