// A user who may only read the machine root, played by a child process that drops root: what the
// key object and the profile-style helpers give and refuse, and that they change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/registry/key_test.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

// Plays each scenario in two halves: the test, running as root, fills the store and then runs a
// lambda in a child process that gives up root and tries its reads and writes. What the child
// finds comes back as one number, 0 for success and otherwise the number of the check that failed.
// After that the test, still root, reads the store again to show that nothing changed. The order
// matters: the folder mode and the seed values have to be in place before the child drops its
// rights.
class ReadOnlyMachineTest : public KeyTest {
 protected:
  // Seeds one value below the product key of the machine root. A failed ASSERT returns from the
  // function it stands in, so it ends Put and marks the test failed while the calling test goes
  // on.
  static void Put(const wchar_t* path, const wchar_t* name, DWORD type, const Bytes& data) {
    ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, Product(path), name, type, data), ERROR_SUCCESS);
  }
};

TEST_F(ReadOnlyMachineTest, MachineRootRefusedForWritingToAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  // Mode 0755 lets other users enter and list the folder but leaves writing to its owner, which
  // gives the child its read-only view.
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, Product(L"Instrument").c_str(), L"Name", L"Q1"),
            ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, Product(L"Instrument\\Detector").c_str(), L"Gain", L"3"),
            ERROR_SUCCESS);

  // The lambda returns numbers instead of using EXPECT, because the parent learns the outcome
  // through this result.
  int result = RunInChild([] {
    if (!DropRoot()) return 10;
    const std::size_t baseline = store::testing::OpenHandleCount();
    {
      // The create flag is 1 and the key is absent, so the constructor has to write, is refused
      // and leaves the object not valid.
      CKRegKey missing(HKEY_LOCAL_MACHINE, L"Missing", 1, 0);
      if (missing.IsValid() != 0) return 11;
    }
    // Found by its read-only open, so valid; the first write is refused and the object goes.
    CKRegKey instrument(HKEY_LOCAL_MACHINE, L"Instrument", 1, 0);
    if (instrument.IsValid() != 1) return 12;
    CString name;
    if (instrument.ReadStr(L"Name", name) != 1 || name != L"Q1") return 13;
    if (instrument.WriteStr(L"Name", L"changed") != 0) return 14;
    if (instrument.IsValid() != 0) return 15;
    name = L"untouched";
    // The store would allow this read, as the earlier one that got Q1 showed; it fails because the
    // refused write has already made the object not valid. The marker proves that the output
    // string is left alone.
    if (instrument.ReadStr(L"Name", name) != 0 || name != L"untouched") return 16;

    // A parent-based key whose ancestor refuses the write stays valid.
    CKRegKey machine(HKEY_LOCAL_MACHINE, L"Instrument", 0, 0);
    CKRegKey detector(machine, L"Detector", 0, 0);
    if (detector.IsValid() != 1) return 17;
    if (detector.WriteStr(L"Gain", L"4") != 0) return 18;
    if (detector.IsValid() != 1) return 19;
    if (machine.IsValid() != 1 || machine.ReadStr(L"Name", name) != 1 || name != L"Q1") return 20;
    // The narrow read opens for writing too, so it is refused like a write.
    CKRegKey narrow(HKEY_LOCAL_MACHINE, L"Instrument", 0, 0);
    char buffer[16] = "untouched";
    if (narrow.ReadStr(L"Name", buffer, sizeof buffer) != 0) return 21;
    if (narrow.IsValid() != 0 || std::string(buffer) != "untouched") return 22;
    // The objects built after the inner block are still alive here, so a count equal to the
    // baseline shows that they hold no handle between operations.
    if (store::testing::OpenHandleCount() != baseline) return 23;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, Product(L"Instrument"), L"Name"), L"Q1");
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, Product(L"Instrument\\Detector"), L"Gain"), L"3");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"Missing")));
}

// Where the machine root may only be read, the operations that open for reading work and keep
// the object valid, and those that open for writing too are refused and make it not valid.
TEST_F(ReadOnlyMachineTest, EachOperationOpensTheKeyWithItsOwnAccess) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  const std::wstring path = Product(L"Instrument");
  ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, path, L"Text", REG_SZ, TextBytes(L"12")), ERROR_SUCCESS);
  ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, path, L"Word", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, path, L"Block", REG_BINARY, {1, 2}), ERROR_SUCCESS);
  // The explicit length 2 keeps the embedded null; built from the bare literal, the string would
  // stop after the letter a.
  ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, path, L"List", REG_MULTI_SZ,
                       TextBytes(std::wstring(L"a\0", 2))),
            ERROR_SUCCESS);
  ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, path + L"\\Sub", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
  HKEY empty_key = nullptr;
  // Made directly because StoreValue would leave a value in the key, and the DeleteAll check below
  // needs one with nothing to delete.
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, (path + L"\\Empty").c_str(), &empty_key), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(empty_key), ERROR_SUCCESS);

  int result = RunInChild([] {
    if (!DropRoot()) return 10;
    struct Op {
      std::function<int(CKRegKey&)> run;
      int result;  // also whether the object stays valid
    } const ops[] = {
        {[](CKRegKey& k) {
           CString s;
           return k.ReadStr(L"Text", s);
         },
         1},
        {[](CKRegKey& k) {
           int n;
           return k.ReadInt(L"Text", &n);
         },
         1},
        {[](CKRegKey& k) {
           double d;
           return k.ReadDouble(L"Text", &d);
         },
         1},
        {[](CKRegKey& k) {
           DWORD w;
           return k.ReadDword(L"Word", &w);
         },
         1},
        {[](CKRegKey& k) {
           unsigned char b[8];
           DWORD size = sizeof b;
           return k.ReadBin(L"Block", b, &size);
         },
         1},
        {[](CKRegKey& k) {
           CStringArray list;
           return k.ReadMultiStr(L"List", list);
         },
         1},
        {[](CKRegKey& k) {
           CStringArray list;
           return k.GetSubkeyNames(list);
         },
         1},
        {[](CKRegKey& k) {
           CStringArray list;
           return k.GetSubvalueNames(list);
         },
         1},
        {[](CKRegKey& k) {
           char b[16];
           return k.ReadStr(L"Text", b, sizeof b);
         },
         0},
        {[](CKRegKey& k) { return k.WriteStr(L"Text", L"x"); }, 0},
        {[](CKRegKey& k) { return k.WriteInt(L"Text", 1); }, 0},
        {[](CKRegKey& k) { return k.WriteDouble(L"Text", 1.0); }, 0},
        {[](CKRegKey& k) { return k.WriteDword(L"Word", 2); }, 0},
        {[](CKRegKey& k) {
           unsigned char b[] = {3};
           return k.WriteBin(L"Block", b, sizeof b);
         },
         0},
        {[](CKRegKey& k) {
           CStringArray list;
           return k.WriteMultiStr(L"List", list);
         },
         0},
        {[](CKRegKey& k) { return k.Delete(L"Text"); }, 0},
        {[](CKRegKey& k) { return k.Delete(L"Sub"); }, 0},
        {[](CKRegKey& k) { return k.DeleteAll(); }, 0},
    };
    int index = 0;
    for (const Op& op : ops) {
      ++index;
      // Each operation gets a fresh object, since a refused one leaves its object not valid and
      // would make the next fail for the wrong reason. The returned code names the culprit: the
      // narrow ReadStr is ninth in the table, so its failure gives 109.
      CKRegKey key(HKEY_LOCAL_MACHINE, L"Instrument", 0, 0);
      if (key.IsValid() != 1) return 11;
      if (op.run(key) != op.result || key.IsValid() != op.result) return 100 + index;
    }
    // DeleteAll lists the names for reading first: an empty key needs no write.
    CKRegKey empty(HKEY_LOCAL_MACHINE, L"Instrument\\Empty", 0, 0);
    if (empty.DeleteAll() != 1 || empty.IsValid() != 1) return 12;
    return 0;
  });
  EXPECT_EQ(result, 0) << "100 + n: the n-th operation";
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, path, L"Text"), L"12");
  // The four are Text, Word, Block and List; Sub and Empty are keys and do not count.
  EXPECT_EQ(StoredValueNames(HKEY_LOCAL_MACHINE, path).size(), 4u);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, path + L"\\Sub"));
}

TEST_F(ReadOnlyMachineTest, UserWhoMayNotWriteTheMachineRootGetsNothingThroughTheHelpers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  Put(L"Devices\\Q1", L"s", REG_SZ, TextBytes(L"text"));
  Put(L"Devices\\Q1", L"b", REG_BINARY, {1, 2, 3});

  int result = RunInChild([] {
    if (!DropRoot()) return 10;
    const std::size_t baseline = store::testing::OpenHandleCount();
    CStringArray names;
    Fill(names, {L"stale"});
    // KEnumKeys empties the list even when it is refused, so the stale entry must be gone, whereas
    // the two read helpers below leave their outputs as they were.
    if (KEnumKeys(L"Devices", names) != 0 || names.GetSize() != 0) return 11;
    CString text = L"untouched";
    if (KGetPrivateProfileStr(L"Devices\\Q1", L"s", text) != 0 || text != L"untouched") return 12;
    unsigned char buffer[8] = {};
    // Five is neither the three bytes stored nor the eight of the buffer, so finding it unchanged
    // shows that the helper did not set the size.
    unsigned int size = 5;
    if (KGetPrivateProfileBin(L"Devices\\Q1", L"b", buffer, &size) != 0 || size != 5) return 13;
    if (KWritePrivateProfileStr(L"Devices\\Q1", L"s", L"changed") != 0) return 14;
    if (KWritePrivateProfileBin(L"New", L"b", buffer, 2) != 0) return 15;
    // The key object opens the same key read-only, and finds it.
    CKRegKey device(HKEY_LOCAL_MACHINE, L"Devices\\Q1", 0, 0);
    if (device.ReadStr(L"s", text) != 1 || text != L"text") return 16;
    if (store::testing::OpenHandleCount() != baseline) return 17;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, Product(L"Devices\\Q1"), L"s"), L"text");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"New")));
}

}  // namespace
}  // namespace orvanta::testing
