// The key object: the key it names, its validity, its open-for-one-operation discipline, its copies
// and parent chain, the top registry key and the string-id constructors.
#include "orvanta/regkey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/registry/key_test.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// Builds key objects, drives them and checks the results twice: by what the object answers, 1 for
// success and 0 for failure, and by looking in the store with helpers that take a root and a path
// instead of the object. HeldHandles adds a third measure, whether an operation left a store
// handle behind. Two pieces of state live outside the objects: the top registry key, which has to
// be set before a root-based object is built, and the armed faults, which the next matching store
// calls use up. Several tests also expect the store to start without the product key.
HKEY RootFromNumber(std::uintptr_t number) { return reinterpret_cast<HKEY>(number); }

class RegKeyTest : public KeyTest {};

TEST_F(RegKeyTest, MissingKeyWithoutCreateFlagIsNotValidAndNothingIsCreated) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    CKRegKey key(root, L"Global", 0, 0);
    EXPECT_EQ(key.IsValid(), 0);
    // Looks for Software, the topmost part of the product path, so that not even a key above the
    // requested one may have been made.
    EXPECT_FALSE(KeyExists(root, L"Software"));
  }
}

TEST_F(RegKeyTest, CreateFlagMakesTheKeyInItsOwnRootWithTheKeysAboveItAndHoldsNoHandle) {
  struct Case {
    HKEY root;
    HKEY other;
  } const cases[] = {{HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
                     {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}};
  for (const Case& c : cases) {
    CKRegKey key(c.root, L"Global\\Sub", 1, 0);
    EXPECT_EQ(key.IsValid(), 1);
    EXPECT_EQ(HeldHandles(), 0);
    EXPECT_TRUE(KeyExists(c.root, Product(L"Global\\Sub")));
    EXPECT_FALSE(KeyExists(c.other, Product(L"Global")));
    // The leaf goes first, since RegDeleteKeyW refuses a key that still has sub-keys. Without this
    // clean-up the second round, where the roots are swapped, would find the first round's Global
    // in the root that should lack it.
    RegDeleteKeyW(c.root, Product(L"Global\\Sub").c_str());
    RegDeleteKeyW(c.root, Product(L"Global").c_str());
  }
}

TEST_F(RegKeyTest, ExistingKeyIsFoundWithoutCreateFlag) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, Product(L"Global").c_str(), L"v", L"1"), ERROR_SUCCESS);
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 0, 0);
  EXPECT_EQ(key.IsValid(), 1);
  EXPECT_EQ(HeldHandles(), 0);
  CString text;
  EXPECT_EQ(key.ReadStr(L"v", text), 1);
  EXPECT_EQ(text, L"1");
}

TEST_F(RegKeyTest, TopRegistryKeyStartsAsTheProductKeyAndIsTakenExactly) {
  EXPECT_STREQ(GetTopRegistryKey(), L"Software\\Kelvane\\Orvanta\\");
  wchar_t mine[] = L"Mine\\";
  SetTopRegistryKey(mine);
  // Changing the caller's array after the call must have no effect, which shows that the text was
  // copied.
  mine[0] = L'X';
  EXPECT_STREQ(GetTopRegistryKey(), L"Mine\\");
  SetTopRegistryKey(L"No separator");
  EXPECT_STREQ(GetTopRegistryKey(), L"No separator");
  // Null gives an empty prefix; it does not bring the product key back.
  SetTopRegistryKey(nullptr);
  EXPECT_STREQ(GetTopRegistryKey(), L"");
}

TEST_F(RegKeyTest, RootBasedKeyNamesTheTopRegistryKeyAndPathRunTogether) {
  struct Case {
    const wchar_t* top;
    const wchar_t* path;
    const wchar_t* named;
  } const cases[] = {
      {L"Software\\Kelvane\\Orvanta\\", L"Global", L"Software\\Kelvane\\Orvanta\\Global"},
      {L"Software\\Kelvane\\Orvanta\\", L"A\\B", L"Software\\Kelvane\\Orvanta\\A\\B"},
      {L"Elsewhere\\", L"Global", L"Elsewhere\\Global"},
      {L"Elsewhere", L"Global", L"ElsewhereGlobal"},
      {L"", L"Global", L"Global"},
      {nullptr, L"Bare", L"Bare"},
      // A null or empty path names the product key, whatever the top registry key is.
      {L"Software\\Kelvane\\Orvanta\\", nullptr, L"Software\\Kelvane\\Orvanta"},
      {L"Elsewhere\\", nullptr, L"Software\\Kelvane\\Orvanta"},
      {L"Elsewhere\\", L"", L"Software\\Kelvane\\Orvanta"},
      {nullptr, L"", L"Software\\Kelvane\\Orvanta"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.named)));
    // Has to come before the constructor, because the object fixes its name when it is
    // initialised.
    SetTopRegistryKey(c.top);
    CKRegKey key(HKEY_CURRENT_USER, c.path, 1, 0);
    ASSERT_EQ(key.IsValid(), 1);
    // Four rows name the same product key, so each round writes its own text, such as round 7 and
    // then round 8; a value left by an earlier row cannot pass for this one's.
    std::wstring marker = L"round " + std::to_wstring(++round);
    ASSERT_EQ(key.WriteStr(L"Probe", marker.c_str()), 1);
    EXPECT_EQ(StoredText(HKEY_CURRENT_USER, c.named, L"Probe"), marker);
  }
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, L"Elsewhere"), std::vector<std::wstring>{L"Global"});
}

TEST_F(RegKeyTest, KeyInitialisedBeforeAChangeOfTheTopRegistryKeyKeepsItsName) {
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 1, 0);
  SetTopRegistryKey(L"Moved\\");
  ASSERT_EQ(key.WriteStr(L"v", L"kept"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Global"), L"v"), L"kept");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Moved"));
}

TEST_F(RegKeyTest, RefusedRootLeavesTheObjectNotValidAndCreatesNothing) {
  for (std::uintptr_t number : {std::uintptr_t{0}, std::uintptr_t{0x80000000u},
                                std::uintptr_t{0x80000003u}, std::uintptr_t{0x1234}}) {
    SCOPED_TRACE(number);
    // The create flag is set, so it is the refusal of the root that keeps the key from being made.
    CKRegKey key(RootFromNumber(number), L"Global", 1, 0);
    EXPECT_EQ(key.IsValid(), 0);
    EXPECT_EQ(key.Close(), 0);
    EXPECT_EQ(key.WriteStr(L"v", L"x"), 0);
  }
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software"));
}

TEST_F(RegKeyTest, InitWithARefusedRootKeepsTheKeyItNamedBefore) {
  CKRegKey key(HKEY_CURRENT_USER, L"Kept", 1, 0);
  ASSERT_EQ(key.IsValid(), 1);
  // Init reports the refusal with 0 but leaves the object usable under its earlier name. A
  // constructor given the same root has no earlier name to fall back on and ends not valid.
  EXPECT_EQ(key.Init(RootFromNumber(0x80000003u), L"Other", 1), 0);
  EXPECT_EQ(key.IsValid(), 1);
  ASSERT_EQ(key.WriteStr(L"v", L"still here"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Kept"), L"v"), L"still here");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product(L"Other")));
}

TEST_F(RegKeyTest, EmptyObjectIsNotValidAndOnlyDeleteAllSucceeds) {
  CKRegKey key;
  EXPECT_EQ(key.IsValid(), 0);
  EXPECT_EQ(key.Close(), 0);
  EXPECT_EQ(key.Open(KEY_READ), 0);
  EXPECT_EQ(key.Save(), 0);
  CString text = L"untouched";
  EXPECT_EQ(key.ReadStr(L"", text), 0);
  EXPECT_EQ(text, L"untouched");
  EXPECT_EQ(key.WriteStr(L"v", L"x"), 0);
  // DeleteAll counts having nothing to delete as success, so its 1 says nothing about the object
  // being valid.
  EXPECT_EQ(key.DeleteAll(), 1);
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RegKeyTest, SaveOfAPlainKeyObjectDoesNothing) {
  // The last argument is 1 here where the other tests pass 0, and Save still returns 0 and stores
  // no value.
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 1, 1);
  EXPECT_EQ(key.Save(), 0);
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, Product(L"Global")), std::vector<std::wstring>{});
}

TEST_F(RegKeyTest, OpenHoldsOneHandleUntilCloseAndASecondOpenKeepsTheFirst) {
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 1, 0);
  EXPECT_EQ(key.Close(), 1);  // valid and not open
  ASSERT_EQ(key.Open(KEY_READ), 1);
  EXPECT_EQ(HeldHandles(), 1);
  // The second open asks for more, but the read-only handle stays: the write fails.
  EXPECT_EQ(key.Open(KEY_READ | KEY_WRITE), 1);
  // The second Open answered 1 without opening anything, so its 1 does not promise the access that
  // was asked for.
  EXPECT_EQ(HeldHandles(), 1);
  EXPECT_EQ(key.WriteStr(L"v", L"x"), 0);
  // Being refused through a held handle does not cost the object its validity, whereas a failed
  // open of its own key does.
  EXPECT_EQ(key.IsValid(), 1);
  EXPECT_EQ(key.Close(), 1);
  EXPECT_EQ(HeldHandles(), 0);
  EXPECT_EQ(key.Close(), 1);
}

TEST_F(RegKeyTest, WritesOnAKeyHeldOpenForReadingFailAndLeaveItOpenAndValid) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, Product(L"Global").c_str(), L"v", L"old"), ERROR_SUCCESS);
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 0, 0);
  // Holding the key open is the point of the setup: each write below must use this read-only
  // handle and may not reopen the key with more access.
  ASSERT_EQ(key.Open(KEY_READ), 1);
  unsigned char block[] = {1, 2, 3};
  CStringArray list;
  Fill(list, {L"a"});
  struct Write {
    const char* what;
    std::function<int()> run;
  } const writes[] = {
      {"WriteStr", [&] { return key.WriteStr(L"v", L"new"); }},
      {"WriteInt", [&] { return key.WriteInt(L"i", 1); }},
      {"WriteDouble", [&] { return key.WriteDouble(L"d", 1.5); }},
      {"WriteDword", [&] { return key.WriteDword(L"w", 1); }},
      {"WriteBin", [&] { return key.WriteBin(L"b", block, sizeof block); }},
      {"WriteMultiStr", [&] { return key.WriteMultiStr(L"m", list); }},
      {"Delete", [&] { return key.Delete(L"v"); }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.what);
    EXPECT_EQ(write.run(), 0);
    EXPECT_EQ(key.IsValid(), 1);
    EXPECT_EQ(HeldHandles(), 1);
  }
  // Reads run on the held handle and leave it open.
  CString text;
  EXPECT_EQ(key.ReadStr(L"v", text), 1);
  EXPECT_EQ(text, L"old");
  EXPECT_EQ(HeldHandles(), 1);
  // The one name left proves that none of the refused writes stored its value and that Delete did
  // not remove v.
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, Product(L"Global")),
            std::vector<std::wstring>{L"v"});
  EXPECT_EQ(key.Close(), 1);
  EXPECT_EQ(HeldHandles(), 0);
  // Closed again, a write opens the key for writing by itself.
  EXPECT_EQ(key.WriteStr(L"v", L"new"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Global"), L"v"), L"new");
}

TEST_F(RegKeyTest, OperationsOnAKeyHeldOpenForWritingShareItsHandle) {
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 1, 0);
  ASSERT_EQ(key.Open(KEY_READ | KEY_WRITE), 1);
  EXPECT_EQ(key.WriteInt(L"n", 7), 1);
  int n = 0;
  EXPECT_EQ(key.ReadInt(L"n", &n), 1);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(key.Delete(L"n"), 1);
  // Used alone, the write, the read and the delete would each open and close the key; with the key
  // held open they leave that handle in place, so the count stays at one.
  EXPECT_EQ(HeldHandles(), 1);
  EXPECT_EQ(key.Close(), 1);
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RegKeyTest, InitReleasesAHandleHeldOpen) {
  CKRegKey key(HKEY_CURRENT_USER, L"First", 1, 0);
  ASSERT_EQ(key.Open(KEY_READ), 1);
  EXPECT_EQ(key.Init(HKEY_CURRENT_USER, L"Second", 1), 1);
  // Init moved on to another key, so the handle on First had to go; otherwise later operations
  // would still run on the old key.
  EXPECT_EQ(HeldHandles(), 0);
  ASSERT_EQ(key.WriteStr(L"v", L"second"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Second"), L"v"), L"second");
}

TEST_F(RegKeyTest, CopyOfAnOpenKeyHoldsNoHandleAndLeavesTheSourceOpen) {
  CKRegKey source(HKEY_CURRENT_USER, L"Global", 1, 0);
  ASSERT_EQ(source.Open(KEY_READ | KEY_WRITE), 1);
  {
    CKRegKey copy(source);
    EXPECT_EQ(HeldHandles(), 1);
    EXPECT_EQ(copy.IsValid(), 1);
    EXPECT_EQ(copy.WriteStr(L"v", L"from the copy"), 1);
    // The copy opened the key for its write and closed it again, so the one handle counted is the
    // source's.
    EXPECT_EQ(HeldHandles(), 1);
  }
  EXPECT_EQ(HeldHandles(), 1);
  CString text;
  EXPECT_EQ(source.ReadStr(L"v", text), 1);
  EXPECT_EQ(text, L"from the copy");
  EXPECT_EQ(HeldHandles(), 1);
  EXPECT_EQ(source.Close(), 1);
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RegKeyTest, CopyOfAKeyThatIsNotValidIsNotValid) {
  CKRegKey missing(HKEY_CURRENT_USER, L"Missing", 0, 0);
  CKRegKey copy(missing);
  EXPECT_EQ(copy.IsValid(), 0);
  // The copy takes over the lack of validity, so the write does not try to create the key.
  EXPECT_EQ(copy.WriteStr(L"v", L"x"), 0);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product(L"Missing")));
}

TEST_F(RegKeyTest, ParentBasedKeyNamesItsPathBelowTheParentChain) {
  CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
  CKRegKey middle(outer, L"Middle", 1, 0);
  // A path may span several levels: both Inner and Leaf are missing and get created below
  // Outer\Middle.
  CKRegKey leaf(middle, L"Inner\\Leaf", 1, 0);
  EXPECT_EQ(middle.IsValid(), 1);
  EXPECT_EQ(leaf.IsValid(), 1);
  EXPECT_EQ(HeldHandles(), 0);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Inner\\Leaf")));
  ASSERT_EQ(leaf.WriteStr(L"v", L"leaf"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Inner\\Leaf"), L"v"), L"leaf");
  EXPECT_EQ(HeldHandles(), 0);

  // Without the create flag a missing sub-key is not valid and is not created.
  CKRegKey missing(middle, L"Missing", 0, 0);
  EXPECT_EQ(missing.IsValid(), 0);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Missing")));
}

TEST_F(RegKeyTest, ParentBasedKeyWithoutPathNamesTheParentItself) {
  CKRegKey parent(HKEY_CURRENT_USER, L"Parent", 1, 0);
  for (const wchar_t* path : {static_cast<const wchar_t*>(nullptr), L""}) {
    CKRegKey self(parent, path, 0, 0);
    ASSERT_EQ(self.IsValid(), 1);
    std::wstring marker = path == nullptr ? L"null path" : L"empty path";
    // A different text for each path keeps the second round from passing on what the first one
    // stored.
    ASSERT_EQ(self.WriteStr(L"v", marker.c_str()), 1);
    EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Parent"), L"v"), marker);
  }
  // An empty path must not be taken for the name of a sub-key.
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, Product(L"Parent")), std::vector<std::wstring>{});
}

TEST_F(RegKeyTest, ParentBasedKeyKeepsWorkingAfterTheObjectsItWasBuiltFromAreGone) {
  std::unique_ptr<CKRegKey> leaf;
  {
    CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
    auto middle = std::make_unique<CKRegKey>(outer, L"Middle", 1, 0);
    leaf = std::make_unique<CKRegKey>(*middle, L"Leaf", 1, 0);
    // Destroys the middle object while the leaf lives; outer follows at the end of the block. The
    // leaf must therefore carry its own record of the chain instead of pointing at these objects.
    middle.reset();
  }
  EXPECT_EQ(leaf->IsValid(), 1);
  ASSERT_EQ(leaf->WriteStr(L"v", L"orphan"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Leaf"), L"v"), L"orphan");
  CString text;
  EXPECT_EQ(leaf->ReadStr(L"v", text), 1);
  EXPECT_EQ(text, L"orphan");
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RegKeyTest, DestroyingACopyOrAKeyBuiltOnTheChainLeavesTheChainWorking) {
  CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
  CKRegKey middle(outer, L"Middle", 1, 0);
  CKRegKey leaf(middle, L"Leaf", 1, 0);
  {
    CKRegKey copy(leaf);
    EXPECT_EQ(copy.IsValid(), 1);
    EXPECT_EQ(copy.WriteStr(L"v", L"written by the copy"), 1);
  }
  {
    auto below = std::make_unique<CKRegKey>(leaf, L"Below", 1, 0);
    EXPECT_EQ(below->WriteStr(L"v", L"below"), 1);
    auto copy = std::make_unique<CKRegKey>(*below);
    // The source of the copy goes before the copy is used, so a chain that still belonged to the
    // source would fail at the next write.
    below.reset();
    EXPECT_EQ(copy->WriteStr(L"w", L"copy of below"), 1);
  }
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Leaf\\Below"), L"w"),
            L"copy of below");
  CString text;
  EXPECT_EQ(leaf.ReadStr(L"v", text), 1);
  EXPECT_EQ(text, L"written by the copy");
  EXPECT_EQ(leaf.WriteStr(L"v", L"leaf again"), 1);
  // Each object writes a text of its own, which is then looked up at its own path, so a chain
  // damaged by the destroyed copies would show.
  EXPECT_EQ(middle.WriteStr(L"v", L"middle"), 1);
  EXPECT_EQ(outer.WriteStr(L"v", L"outer"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Leaf"), L"v"), L"leaf again");
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Middle"), L"v"), L"middle");
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer"), L"v"), L"outer");
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RegKeyTest, AssignmentTakesTheSourcesKeyAndChainAndEndsClosed) {
  CKRegKey target(HKEY_CURRENT_USER, L"Target", 1, 0);
  CKRegKey missing(HKEY_CURRENT_USER, L"Missing", 0, 0);
  {
    CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
    CKRegKey source(outer, L"Source", 1, 0);
    ASSERT_EQ(target.Open(KEY_READ), 1);
    ASSERT_EQ(source.Open(KEY_READ), 1);
    EXPECT_EQ(HeldHandles(), 2);
    target = source;
    EXPECT_EQ(HeldHandles(), 1);  // the target's handle went, the source's was not taken over
    EXPECT_EQ(source.Close(), 1);
    missing = source;  // assignment from a valid key brings an object back
  }
  for (CKRegKey* key : {&target, &missing}) {
    EXPECT_EQ(key->IsValid(), 1);
    // Both objects now name Outer\Source, whose own object and parent are already destroyed. The
    // target writes first and the other object overwrites it, so the store ends with the text
    // "missing".
    EXPECT_EQ(key->WriteStr(L"v", key == &target ? L"target" : L"missing"), 1);
    EXPECT_EQ(HeldHandles(), 0);
  }
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Source"), L"v"), L"missing");
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, Product(L"Target")), std::vector<std::wstring>{});
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product(L"Missing")));

  // And assignment from a key that is not valid leaves the target not valid.
  CKRegKey still_missing(HKEY_CURRENT_USER, L"Still missing", 0, 0);
  target = still_missing;
  EXPECT_EQ(target.IsValid(), 0);
  EXPECT_EQ(target.WriteStr(L"v", L"x"), 0);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Source"), L"v"), L"missing");
}

TEST_F(RegKeyTest, AssignmentOfARootBasedKeyOverAParentBasedOneDropsTheChain) {
  CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
  CKRegKey target(outer, L"Inner", 1, 0);
  CKRegKey source(HKEY_CURRENT_USER, L"Plain", 1, 0);
  target = source;
  // Had the old chain stayed, the write would have gone somewhere below Outer instead of to Plain.
  ASSERT_EQ(target.WriteStr(L"v", L"plain"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Plain"), L"v"), L"plain");
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, Product(L"Outer\\Inner")),
            std::vector<std::wstring>{});
}

TEST_F(RegKeyTest, SelfAssignmentKeepsTheKeyAndItsParentChain) {
  CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
  CKRegKey middle(outer, L"Middle", 1, 0);
  CKRegKey leaf(middle, L"Leaf", 1, 0);
  CKRegKey& same = leaf;
  ASSERT_EQ(leaf.Open(KEY_READ), 1);
  // Assigns through a reference to the same object: if the old chain were released before the
  // source was read, the leaf would lose its own path. Open was called first to show that even
  // this assignment closes the handle.
  leaf = same;
  EXPECT_EQ(HeldHandles(), 0);  // it ends closed
  EXPECT_EQ(leaf.IsValid(), 1);
  ASSERT_EQ(leaf.WriteStr(L"v", L"still chained"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Leaf"), L"v"), L"still chained");
  CString text;
  EXPECT_EQ(leaf.ReadStr(L"v", text), 1);
  EXPECT_EQ(text, L"still chained");

  CKRegKey& root_same = outer;
  // Same check for a root-based object, which has no parent chain.
  outer = root_same;
  EXPECT_EQ(outer.WriteStr(L"v", L"outer"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer"), L"v"), L"outer");
}

TEST_F(RegKeyTest, ParentBasedInitWithAParentThatIsNotValidLeavesTheObjectAsItWas) {
  CKRegKey missing(HKEY_CURRENT_USER, L"Missing", 0, 0);
  CKRegKey key(HKEY_CURRENT_USER, L"Kept", 1, 0);
  ASSERT_EQ(key.Open(KEY_READ), 1);
  EXPECT_EQ(key.Init(missing, L"Child", 1), 0);
  // The refused Init still closed the object, but the name stayed, so the handle is gone and Kept
  // can be written.
  EXPECT_EQ(HeldHandles(), 0);
  EXPECT_EQ(key.IsValid(), 1);
  ASSERT_EQ(key.WriteStr(L"v", L"kept"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Kept"), L"v"), L"kept");

  // A constructor has no earlier key to keep, and the create flag does not bring the absent parent
  // into being.
  CKRegKey child(missing, L"Child", 1, 0);
  EXPECT_EQ(child.IsValid(), 0);
  EXPECT_EQ(child.WriteStr(L"v", L"x"), 0);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product(L"Missing")));
}

// The parent is taken as it is at the call, so a key initialised on itself moves one level down.
TEST_F(RegKeyTest, KeyInitialisedOnItselfNamesTheSubKeyBelowTheKeyItNamed) {
  CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
  CKRegKey key(outer, L"A", 1, 0);
  ASSERT_EQ(key.IsValid(), 1);
  // Parent and target are the same object, so Outer\A has to be read as the parent before it is
  // replaced; the result is Outer\A\B.
  EXPECT_EQ(key.Init(key, L"B", 1), 1);
  EXPECT_EQ(key.IsValid(), 1);
  ASSERT_EQ(key.WriteStr(L"v", L"below A"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Outer\\A\\B"), L"v"), L"below A");
  // B must not turn up beside A, as it would if just the last part of the name had been swapped.
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, Product(L"Outer")), std::vector<std::wstring>{L"A"});
}

// The key of the object deleted behind its back: its own open fails, the object becomes not
// valid, and stays so even when the key comes back, until it is initialised again.
TEST_F(RegKeyTest, KeyDeletedBehindTheObjectsBackMakesItNotValidUntilInitialisedAgain) {
  CKRegKey base(HKEY_CURRENT_USER, L"Base", 1, 0);
  struct Case {
    const char* what;
    std::unique_ptr<CKRegKey> key;
  } cases[2];
  // Both objects name the same store key, Base\Gone, one by its full path and one through base, so
  // the two ways of opening meet the same loss.
  cases[0] = {"root-based", std::make_unique<CKRegKey>(HKEY_CURRENT_USER, L"Base\\Gone", 1, 0)};
  cases[1] = {"parent-based", std::make_unique<CKRegKey>(base, L"Gone", 1, 0)};
  const std::wstring path = Product(L"Base\\Gone");
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKRegKey& key = *c.key;
    ASSERT_EQ(key.IsValid(), 1);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
    CString text = L"untouched";
    EXPECT_EQ(key.ReadStr(L"v", text), 0);
    EXPECT_EQ(key.IsValid(), 0);
    // The restored key also serves the next round, which deletes it again, and the Init calls at
    // the end, which pass create flag 0 and so need it to exist.
    ASSERT_EQ(WriteText(HKEY_CURRENT_USER, path.c_str(), L"v", L"back"), ERROR_SUCCESS);
    EXPECT_EQ(key.ReadStr(L"v", text), 0);
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(key.WriteStr(L"v", L"x"), 0);
    EXPECT_EQ(key.IsValid(), 0);
    EXPECT_EQ(StoredText(HKEY_CURRENT_USER, path, L"v"), L"back");
    EXPECT_EQ(HeldHandles(), 0);
  }
  EXPECT_EQ(base.IsValid(), 1);
  EXPECT_EQ(cases[1].key->Init(base, L"Gone", 0), 1);
  CString text;
  EXPECT_EQ(cases[1].key->ReadStr(L"v", text), 1);
  EXPECT_EQ(text, L"back");
  EXPECT_EQ(cases[0].key->Init(HKEY_CURRENT_USER, L"Base\\Gone", 0), 1);
  EXPECT_EQ(cases[0].key->ReadStr(L"v", text), 1);
}

TEST_F(RegKeyTest, FailedOpenOfAnAncestorLeavesTheKeyValid) {
  struct Case {
    const char* what;
    std::function<void()> break_ancestor;
  } const cases[] = {
      {"the store refuses the first open of the chain",
       [] { store::testing::FailNext(Operation::kOpenKey, ERROR_ACCESS_DENIED, 1); }},
      {"the middle key is deleted",
       [] {
         // Leaf goes before Middle, because a key with sub-keys cannot be deleted. The leaf's own
         // key is thus gone too, but the open already fails at Middle, and that counts as an
         // ancestor's failure.
         ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, Product(L"Outer\\Middle\\Leaf").c_str()),
                   ERROR_SUCCESS);
         ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, Product(L"Outer\\Middle").c_str()),
                   ERROR_SUCCESS);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
    CKRegKey middle(outer, L"Middle", 1, 0);
    CKRegKey leaf(middle, L"Leaf", 1, 0);
    ASSERT_EQ(leaf.IsValid(), 1);
    c.break_ancestor();
    CString text = L"untouched";
    EXPECT_EQ(leaf.ReadStr(L"v", text), 0);
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(leaf.IsValid(), 1);
    EXPECT_EQ(outer.IsValid(), 1);  // the object the chain was copied from is not touched
    EXPECT_EQ(HeldHandles(), 0);
    // Leaves no fault armed for the objects built in the next round.
    store::testing::ClearFaults();
  }
}

TEST_F(RegKeyTest, DestructionReleasesAHandleHeldOpen) {
  CKRegKey outer(HKEY_CURRENT_USER, L"Outer", 1, 0);
  {
    CKRegKey root_based(HKEY_CURRENT_USER, L"Outer", 0, 0);
    CKRegKey parent_based(outer, L"Inner", 1, 0);
    ASSERT_EQ(root_based.Open(KEY_READ), 1);
    ASSERT_EQ(parent_based.Open(KEY_READ | KEY_WRITE), 1);
    // Two objects, two handles: the parent-based one keeps no handle on outer while it is open.
    EXPECT_EQ(HeldHandles(), 2);
  }
  EXPECT_EQ(HeldHandles(), 0);
}

// Values of every kind, and a sub-tree, in the key at `path`.
void Seed(const std::wstring& path) {
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path, L"Text", REG_SZ, TextBytes(L"text")),
            ERROR_SUCCESS);
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path, L"Number", REG_SZ, TextBytes(L"42")),
            ERROR_SUCCESS);
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path, L"Word", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  // Sixteen bytes fit the 32-byte buffer of one read below and are too many for the 4-byte buffer
  // of another, so both outcomes are exercised.
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path, L"Block", REG_BINARY, Bytes(16, 7)), ERROR_SUCCESS);
  // Length 4 covers a, null, b, null; built from the bare literal, the string would end at the
  // first null.
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path, L"List", REG_MULTI_SZ,
                       TextBytes(std::wstring(L"a\0b\0", 4))),
            ERROR_SUCCESS);
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path + L"\\Sub\\Deep", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
}

// Every operation on a closed key object, on every kind of object and whatever call of the store
// fails, ends with no store handle held.
TEST_F(RegKeyTest, ClosedKeyObjectHoldsNoHandleAfterAnyOperationOnEveryPath) {
  struct Kind {
    const char* what;
    std::function<std::unique_ptr<CKRegKey>()> make;
  } const kinds[] = {
      {"root-based",
       [] { return std::make_unique<CKRegKey>(HKEY_CURRENT_USER, L"Probe\\L1\\L2", 0, 0); }},
      {"parent-based",
       [] {
         CKRegKey top(HKEY_CURRENT_USER, L"Probe", 0, 0);
         CKRegKey l1(top, L"L1", 0, 0);
         // The two parents are locals and die as this returns, so the object under test stands on
         // its own chain.
         return std::make_unique<CKRegKey>(l1, L"L2", 0, 0);
       }},
      {"missing", [] { return std::make_unique<CKRegKey>(HKEY_CURRENT_USER, L"Nowhere", 0, 0); }},
      {"parent-based, missing",
       [] {
         CKRegKey top(HKEY_CURRENT_USER, L"Probe", 0, 0);
         return std::make_unique<CKRegKey>(top, L"Nowhere", 0, 0);
       }},
      {"empty", [] { return std::make_unique<CKRegKey>(); }},
  };
  struct Op {
    const char* what;
    std::function<void(CKRegKey&)> run;
  } const ops[] = {
      {"ReadStr",
       [](CKRegKey& k) {
         CString s;
         k.ReadStr(L"Text", s);
       }},
      {"ReadStr narrow",
       [](CKRegKey& k) {
         char b[64];
         k.ReadStr(L"Text", b, sizeof b);
       }},
      {"ReadStr narrow, short buffer",
       [](CKRegKey& k) {
         // The stored text needs five chars with its terminator, one more than this buffer has.
         char b[4];
         k.ReadStr(L"Text", b, sizeof b);
       }},
      {"ReadStr missing",
       [](CKRegKey& k) {
         CString s;
         k.ReadStr(L"None", s);
       }},
      {"ReadInt",
       [](CKRegKey& k) {
         int n;
         k.ReadInt(L"Number", &n);
       }},
      {"ReadDouble",
       [](CKRegKey& k) {
         double d;
         k.ReadDouble(L"Number", &d);
       }},
      {"ReadDword",
       [](CKRegKey& k) {
         DWORD w;
         k.ReadDword(L"Word", &w);
       }},
      {"ReadDword of text",
       [](CKRegKey& k) {
         DWORD w;
         k.ReadDword(L"Text", &w);
       }},
      {"ReadBin",
       [](CKRegKey& k) {
         unsigned char b[32];
         DWORD size = sizeof b;
         k.ReadBin(L"Block", b, &size);
       }},
      {"ReadBin, short buffer",
       [](CKRegKey& k) {
         unsigned char b[4];
         DWORD size = sizeof b;
         k.ReadBin(L"Block", b, &size);
       }},
      {"ReadMultiStr",
       [](CKRegKey& k) {
         CStringArray list;
         k.ReadMultiStr(L"List", list);
       }},
      {"WriteStr", [](CKRegKey& k) { k.WriteStr(L"New", L"x"); }},
      {"WriteInt", [](CKRegKey& k) { k.WriteInt(L"New", 1); }},
      {"WriteDouble", [](CKRegKey& k) { k.WriteDouble(L"New", 1.5); }},
      {"WriteDword", [](CKRegKey& k) { k.WriteDword(L"New", 1); }},
      {"WriteBin",
       [](CKRegKey& k) {
         unsigned char b[] = {1, 2};
         k.WriteBin(L"New", b, sizeof b);
       }},
      {"WriteMultiStr",
       [](CKRegKey& k) {
         CStringArray list;
         Fill(list, {L"a", L"b"});
         k.WriteMultiStr(L"New", list);
       }},
      {"GetSubkeyNames",
       [](CKRegKey& k) {
         CStringArray list;
         k.GetSubkeyNames(list);
       }},
      {"GetSubvalueNames",
       [](CKRegKey& k) {
         CStringArray list;
         k.GetSubvalueNames(list);
       }},
      {"Delete value", [](CKRegKey& k) { k.Delete(L"Text"); }},
      {"Delete sub-tree", [](CKRegKey& k) { k.Delete(L"Sub"); }},
      {"Delete missing", [](CKRegKey& k) { k.Delete(L"None"); }},
      {"DeleteAll", [](CKRegKey& k) { k.DeleteAll(); }},
      {"Close", [](CKRegKey& k) { k.Close(); }},
      {"Open and Close",
       [](CKRegKey& k) {
         k.Open(KEY_READ);
         k.Close();
       }},
      {"Init", [](CKRegKey& k) { k.Init(HKEY_CURRENT_USER, L"Probe\\L1\\L2", 1); }},
      {"copy", [](CKRegKey& k) { CKRegKey copy(k); }},
      {"assignment",
       [](CKRegKey& k) {
         CKRegKey other(HKEY_CURRENT_USER, L"Probe", 0, 0);
         other = k;
         // Assigns there and back, so k is once the source and once the target.
         k = other;
       }},
  };
  struct Fault {
    const char* what;
    Operation operation;
    int count;  // 0: no fault
  };
  // The operation named here is never armed, since the count is 0, but it must not be kCloseKey,
  // or the handle check after the operation would be skipped.
  std::vector<Fault> faults = {{"no fault", Operation::kOpenKey, 0}};
  const std::pair<const char*, Operation> failing[] = {
      {"open", Operation::kOpenKey},
      {"create", Operation::kCreateKey},
      {"query", Operation::kQueryValue},
      {"set", Operation::kSetValue},
      {"enum key", Operation::kEnumKey},
      {"enum value", Operation::kEnumValue},
      {"delete value", Operation::kDeleteValue},
      {"delete key", Operation::kDeleteKey},
  };
  for (const auto& [what, operation] : failing) {
    // Count 1 fails the first such call and lets later ones through; 1000 is far beyond what one
    // operation on this small tree needs, so the fault lasts to its end.
    faults.push_back({what, operation, 1});
    faults.push_back({what, operation, 1000});
  }
  // A close that the store refuses keeps its handle in the object that held it; the object lets
  // it go when it is destroyed.
  faults.push_back({"close", Operation::kCloseKey, 1});
  for (const Fault& fault : faults) {
    for (const Kind& kind : kinds) {
      for (const Op& op : ops) {
        // 18 faults, 5 kinds and 28 operations give 2520 rounds, so the trace is what tells which
        // one failed.
        SCOPED_TRACE(std::string(fault.what) + " x" + std::to_string(fault.count) + ", " +
                     kind.what + ", " + op.what);
        // Seeds again each time, because the round before may have deleted, added or overwritten
        // values in this key.
        Seed(Product(L"Probe\\L1\\L2"));
        std::unique_ptr<CKRegKey> key = kind.make();
        // Armed after the object is built, so the fault hits the operation and not the
        // constructor.
        if (fault.count > 0)
          store::testing::FailNext(fault.operation, ERROR_ACCESS_DENIED, fault.count);
        op.run(*key);
        // Cleared before the counts and the destructor, whose own closing call must not meet a
        // leftover fault.
        store::testing::ClearFaults();
        if (fault.operation != Operation::kCloseKey) {
          // ASSERT stops at the first leak, as a handle left over would make the count wrong in
          // the rounds that follow.
          ASSERT_EQ(HeldHandles(), 0);
        }
        key.reset();
        ASSERT_EQ(HeldHandles(), 0);
      }
    }
  }
}

// A key object that is not valid answers every operation without calling the store: each call
// of the store would have met an armed fault and used it up.
TEST_F(RegKeyTest, KeyThatIsNotValidFailsEveryOperationWithoutTouchingTheStore) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, Product(L"Gone").c_str(), L"v", L"1"), ERROR_SUCCESS);
  CKRegKey gone(HKEY_CURRENT_USER, L"Gone", 0, 0);
  ASSERT_EQ(gone.IsValid(), 1);
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, Product(L"Gone").c_str()), ERROR_SUCCESS);
  CString probe;
  // This failed read is what makes the object not valid; deleting the key does not by itself tell
  // it anything.
  ASSERT_EQ(gone.ReadStr(L"v", probe), 0);
  ASSERT_EQ(gone.IsValid(), 0);
  // The key is back in the store, but the objects do not know it.
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, Product(L"Gone").c_str(), L"v", L"1"), ERROR_SUCCESS);
  CKRegKey missing(HKEY_CURRENT_USER, L"Missing", 0, 0);
  CKRegKey empty;
  CKRegKey parent(HKEY_CURRENT_USER, L"Gone", 0, 0);
  // The parent is present and valid and just the last part of the path is missing, so this differs
  // from an object whose parent is at fault.
  CKRegKey child_missing(parent, L"Missing", 0, 0);

  for (CKRegKey* key : {&gone, &missing, &empty, &child_missing}) {
    ASSERT_EQ(key->IsValid(), 0);
    // The outputs start with known values, so that a failed read which still wrote to one of them
    // is noticed after the loop.
    CString text = L"untouched";
    char narrow[16] = "untouched";
    int number = -7;
    double real = -7.5;
    DWORD word = 77;
    unsigned char block[4] = {9, 9, 9, 9};
    DWORD size = sizeof block;
    CStringArray list;
    Fill(list, {L"untouched"});
    CStringArray data;
    Fill(data, {L"a"});
    struct Op {
      const char* what;
      std::function<int()> run;
      int expected;
    } const ops[] = {
        {"ReadStr", [&] { return key->ReadStr(L"v", text); }, 0},
        {"ReadStr narrow", [&] { return key->ReadStr(L"v", narrow, sizeof narrow); }, 0},
        {"ReadInt", [&] { return key->ReadInt(L"v", &number); }, 0},
        {"ReadDouble", [&] { return key->ReadDouble(L"v", &real); }, 0},
        {"ReadDword", [&] { return key->ReadDword(L"v", &word); }, 0},
        {"ReadBin", [&] { return key->ReadBin(L"v", block, &size); }, 0},
        {"ReadMultiStr", [&] { return key->ReadMultiStr(L"v", list); }, 0},
        {"GetSubkeyNames", [&] { return key->GetSubkeyNames(list); }, 0},
        {"GetSubvalueNames", [&] { return key->GetSubvalueNames(list); }, 0},
        {"WriteStr", [&] { return key->WriteStr(L"v", L"x"); }, 0},
        {"WriteInt", [&] { return key->WriteInt(L"v", 1); }, 0},
        {"WriteDouble", [&] { return key->WriteDouble(L"v", 1.0); }, 0},
        {"WriteDword", [&] { return key->WriteDword(L"v", 1); }, 0},
        {"WriteBin", [&] { return key->WriteBin(L"v", block, sizeof block); }, 0},
        {"WriteMultiStr", [&] { return key->WriteMultiStr(L"v", data); }, 0},
        {"Delete", [&] { return key->Delete(L"v"); }, 0},
        {"Close", [&] { return key->Close(); }, 0},
        {"DeleteAll", [&] { return key->DeleteAll(); }, 1},
    };
    for (const Op& op : ops) {
      SCOPED_TRACE(op.what);
      // Arms one fault for each operation number from 0 up to the count, so that whichever store
      // call is made has something to use up.
      for (int i = 0; i < store::kOperationCount; ++i) {
        store::testing::FailNext(static_cast<Operation>(i), ERROR_BADDB, 1);
      }
      EXPECT_EQ(op.run(), op.expected);
      for (int i = 0; i < store::kOperationCount; ++i) {
        // Getting ERROR_BADDB back means that this fault is still unspent, so the operation made
        // no such call. The fault must be taken before ClearFaults, which would wipe the evidence.
        EXPECT_EQ(store::TakeFault(static_cast<Operation>(i)), ERROR_BADDB)
            << "the store was called (operation " << i << ")";
      }
      store::testing::ClearFaults();
    }
    EXPECT_EQ(text, L"untouched");
    EXPECT_STREQ(narrow, "untouched");
    EXPECT_EQ(number, -7);
    EXPECT_EQ(real, -7.5);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(size, sizeof block);
    EXPECT_EQ(Bytes(block, block + 4), Bytes(4, 9));
    EXPECT_EQ(Strings(list), std::vector<std::wstring>{L"untouched"});
  }
  // The value was there to be deleted or overwritten all along, so its survival confirms that the
  // object gone did not reach it.
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Gone"), L"v"), L"1");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product(L"Missing")));
}

TEST_F(RegKeyTest, StoreRefusingToCloseKeepsTheHandleAndFailsTheClose) {
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 1, 0);
  ASSERT_EQ(key.Open(KEY_READ), 1);
  store::testing::FailNext(Operation::kCloseKey, ERROR_INVALID_HANDLE, 1);
  // The fault covers one call: the first Close returns 0 and keeps the handle, so it can be tried
  // again, and the second one succeeds.
  EXPECT_EQ(key.Close(), 0);
  EXPECT_EQ(HeldHandles(), 1);
  EXPECT_EQ(key.IsValid(), 1);
  EXPECT_EQ(key.Close(), 1);
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RegKeyTest, StoreRefusingToCloseFailsTheOperationWhoseClosingStepItWas) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, Product(L"Global").c_str(), L"Text", L"stored"),
            ERROR_SUCCESS);
  CKRegKey key(HKEY_CURRENT_USER, L"Global", 0, 0);
  unsigned char block[] = {1, 2, 3};
  CStringArray list;
  struct Op {
    const char* what;
    std::function<int()> run;
    const wchar_t* written;  // the value the operation stores anyway, or null
  } const ops[] = {
      {"ReadStr",
       [&] {
         CString s;
         return key.ReadStr(L"Text", s);
       },
       nullptr},
      {"ReadInt",
       [&] {
         int n;
         return key.ReadInt(L"Text", &n);
       },
       nullptr},
      {"GetSubvalueNames", [&] { return key.GetSubvalueNames(list); }, nullptr},
      {"WriteStr", [&] { return key.WriteStr(L"S", L"x"); }, L"S"},
      {"WriteInt", [&] { return key.WriteInt(L"I", 5); }, L"I"},
      {"WriteDword", [&] { return key.WriteDword(L"W", 5); }, L"W"},
      {"WriteBin", [&] { return key.WriteBin(L"B", block, sizeof block); }, L"B"},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.what);
    store::testing::FailNext(Operation::kCloseKey, ERROR_INVALID_HANDLE, 1);
    EXPECT_EQ(op.run(), 0);
    EXPECT_EQ(HeldHandles(), 1);
    if (op.written != nullptr) {
      EXPECT_EQ(StoredValue(HKEY_CURRENT_USER, Product(L"Global"), op.written).status,
                ERROR_SUCCESS);
    }
    // The next operation runs on the handle left behind, and its closing step releases it.
    CString text;
    EXPECT_EQ(key.ReadStr(L"Text", text), 1);
    EXPECT_EQ(text, L"stored");
    EXPECT_EQ(HeldHandles(), 0);
    EXPECT_EQ(key.IsValid(), 1);
  }
}

// Maps the ids 40001 and 40002 to paths; 49999, which the tests below also ask for, is not in it.
const StringTableEntry kHostStrings[] = {
    {40001, L"Host\\Settings"},
    {40002, L"Child"},
};

TEST_F(RegKeyTest, StringIdConstructorsTakeTheirPathFromARegisteredTable) {
  RegisterStringTable(kHostStrings, std::size(kHostStrings));
  CKRegKey root_based(HKEY_CURRENT_USER, 40001u, 1, 0);
  EXPECT_EQ(root_based.IsValid(), 1);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, Product(L"Host\\Settings")));

  CKRegKey parent_based(root_based, 40002u, 1, 0);
  EXPECT_EQ(parent_based.IsValid(), 1);
  ASSERT_EQ(parent_based.WriteStr(L"v", L"child"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Host\\Settings\\Child"), L"v"), L"child");

  // An id that no table has: the parent-based key names the parent itself.
  CKRegKey unknown_below(root_based, 49999u, 1, 0);
  EXPECT_EQ(unknown_below.IsValid(), 1);
  ASSERT_EQ(unknown_below.WriteStr(L"v", L"parent"), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, Product(L"Host\\Settings"), L"v"), L"parent");
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, Product(L"Host\\Settings")),
            std::vector<std::wstring>{L"Child"});
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RegKeyTest, RootBasedStringIdConstructorWithAnUnknownIdOrRefusedRootCreatesNothing) {
  RegisterStringTable(kHostStrings, std::size(kHostStrings));
  // The object does not fall back to the product key, as it would for a null path; an unknown id
  // leaves it not valid.
  CKRegKey unknown(HKEY_CURRENT_USER, 49999u, 1, 0);
  EXPECT_EQ(unknown.IsValid(), 0);
  EXPECT_EQ(unknown.WriteStr(L"v", L"x"), 0);
  // 40001 is registered, so here the root alone is the reason for the refusal.
  CKRegKey refused(RootFromNumber(0x80000003u), 40001u, 1, 0);
  EXPECT_EQ(refused.IsValid(), 0);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software"));
}

TEST_F(RegKeyTest, LibraryEntriesLoadWithoutRegistrationAndAHostTableOverridesThem) {
  // Eight ids, 11750 to 11757, resolve before this test registers a table.
  for (unsigned int id = 11750; id <= 11757; ++id) {
    SCOPED_TRACE(id);
    CString text;
    EXPECT_TRUE(LoadTableString(id, text));
    EXPECT_FALSE(text.IsEmpty());
  }
  static const StringTableEntry kHost[] = {{11750, L"Host\\Own"}, {40011, L"host only"}};
  // One row replaces an id that already had a text and the other adds a new id.
  RegisterStringTable(kHost, std::size(kHost));
  CString text;
  EXPECT_TRUE(LoadTableString(11750, text));
  EXPECT_EQ(text, L"Host\\Own");
  EXPECT_TRUE(LoadTableString(40011, text));
  EXPECT_EQ(text, L"host only");
  text = L"untouched";
  // A lookup that fails leaves the caller's string alone.
  EXPECT_FALSE(LoadTableString(40099, text));
  EXPECT_EQ(text, L"untouched");
  // The id constructor follows the override too, so the host's text decides which key it creates.
  CKRegKey key(HKEY_CURRENT_USER, 11750u, 1, 0);
  EXPECT_EQ(key.IsValid(), 1);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, Product(L"Host\\Own")));
}

}  // namespace
}  // namespace orvanta::testing
