/*
 * Tests CArray, CWordArray and CStringArray through their public calls: size changes, index
 * checks, insertion, removal, copying and arguments that lie inside the array itself. Most tests
 * build an array with Fill, change it and compare Values with the expected list, while
 * Counted::live shows whether elements were destroyed as well as removed from view. The fixture
 * sets that shared count to zero before each test. ThrowsInvalidArg turns the library's thrown
 * pointer into a bool, and the contents are often read again afterwards to show that a refused
 * call changed nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orvanta/afx.h"

namespace {

// An element that counts how many of its kind are alive, so that a test can see which elements
// an array made and destroyed.
struct Counted {
  // One count for all arrays and temporaries, so a test with two arrays must expect the sum of
  // both.
  static inline int live = 0;

  Counted() { ++live; }
  explicit Counted(int v) : value(v) { ++live; }
  // Must count too: an implicit copy would leave live alone while its destructor still lowered it.
  // Declaring it also leaves the type without a move constructor, so moves are counted here as
  // copies.
  Counted(const Counted& other) : value(other.value) { ++live; }
  // Assignment overwrites an element that is already alive, so the count stays as it is.
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }

  // Zero is what a default-made element shows, so gaps that the array fills by itself read as 0 in
  // Values.
  int value = 0;
};

using CountedArray = CArray<Counted>;

// Appends to what is there. Each temporary dies at the end of its Add statement, so afterwards
// live counts only stored elements.
void Fill(CountedArray& array, std::initializer_list<int> values) {
  for (int v : values) array.Add(Counted(v));
}

// Copies plain ints, so reading the contents makes no Counted and leaves live unchanged.
std::vector<int> Values(const CountedArray& array) {
  std::vector<int> values;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) values.push_back(array[i].value);
  return values;
}

std::vector<std::wstring> Texts(const CStringArray& array) {
  std::vector<std::wstring> texts;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) texts.emplace_back(array[i].GetString());
  return texts;
}

// Runs `call` and reports whether it threw the library's invalid-argument exception.
bool ThrowsInvalidArg(const std::function<void()>& call) {
  // Exceptions other than CInvalidArgException pass through and fail the calling test, so false
  // means that nothing was thrown.
  try {
    call();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { Counted::live = 0; }
};

TEST_F(ArrayTest, GrowingKeepsElementsAndDefaultMakesNewOnes) {
  CountedArray array;
  Fill(array, {7, 8});
  array.SetSize(5);
  EXPECT_EQ(Values(array), (std::vector<int>{7, 8, 0, 0, 0}));
  EXPECT_EQ(Counted::live, 5);
}

TEST_F(ArrayTest, ShrinkingKeepsTheFrontAndDestroysTheRest) {
  CountedArray array;
  Fill(array, {1, 2, 3, 4, 5});
  array.SetSize(2);
  // Index 2 held the value 3 before the call; now it equals the size and is the first index
  // refused.
  EXPECT_EQ(Values(array), (std::vector<int>{1, 2}));
  EXPECT_EQ(Counted::live, 2);
  EXPECT_TRUE(ThrowsInvalidArg([&] { array.GetAt(2); }));
}

TEST_F(ArrayTest, DestroyingTheArrayDestroysItsElements) {
  {
    CountedArray array;
    array.SetSize(4);
    // Three copies go into four elements, so seven must be destroyed when the inner block ends.
    // The count is read after that block.
    array.InsertAt(1, Counted(9), 3);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(ArrayTest, NegativeSizeThrowsAndChangesNothing) {
  CountedArray array;
  Fill(array, {1, 2});
  try {
    array.SetSize(-1);
    FAIL() << "no exception";
  } catch (CException* e) {
    // The handler takes the base pointer, so the cast is what proves the exact kind of exception.
    EXPECT_NE(dynamic_cast<CInvalidArgException*>(e), nullptr);
    e->Delete();
  }
  EXPECT_EQ(Values(array), (std::vector<int>{1, 2}));
}

TEST_F(ArrayTest, SizeBeyondMemoryIsAnAllocationFailure) {
  CWordArray array;
  // The size is positive and so no invalid argument, but that many two-byte words cannot be
  // allocated.
  EXPECT_THROW(array.SetSize(INTPTR_MAX), std::bad_alloc);
  // Index 1 lies past the end of the empty array, and 1 + INTPTR_MAX does not fit in INT_PTR. This
  // must still end as an allocation failure, not as a wrapped size.
  EXPECT_THROW(array.InsertAt(1, 5, INTPTR_MAX), std::bad_alloc);
  EXPECT_TRUE(array.IsEmpty());
}

TEST_F(ArrayTest, EveryIndexedAccessChecksItsIndex) {
  struct Case {
    const char* name;
    std::function<void(CountedArray&, INT_PTR)> call;
  };
  const std::vector<Case> cases = {
      {"GetAt", [](CountedArray& a, INT_PTR i) { a.GetAt(i); }},
      {"const GetAt", [](CountedArray& a, INT_PTR i) { std::as_const(a).GetAt(i); }},
      {"SetAt", [](CountedArray& a, INT_PTR i) { a.SetAt(i, Counted(1)); }},
      {"ElementAt", [](CountedArray& a, INT_PTR i) { a.ElementAt(i); }},
      {"operator[]", [](CountedArray& a, INT_PTR i) { a[i]; }},
      {"const operator[]", [](CountedArray& a, INT_PTR i) { std::as_const(a)[i]; }},
      {"RemoveAt", [](CountedArray& a, INT_PTR i) { a.RemoveAt(i); }},
  };
  for (const Case& c : cases) {
    // With three elements, -1 and 3 are the nearest indexes outside. The two extremes show up a
    // check that does arithmetic on the index and overflows.
    for (INT_PTR index : {INT_PTR{-1}, INT_PTR{3}, INTPTR_MIN, INTPTR_MAX}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(index));
      CountedArray array;
      Fill(array, {1, 2, 3});
      EXPECT_TRUE(ThrowsInvalidArg([&] { c.call(array, index); }));
      EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));
    }
    SCOPED_TRACE(std::string(c.name) + " at the last index");
    CountedArray array;
    Fill(array, {1, 2, 3});
    // The last valid index must pass, or a call that always throws would satisfy the loop above.
    EXPECT_FALSE(ThrowsInvalidArg([&] { c.call(array, 2); }));
  }
}

TEST_F(ArrayTest, SetAtGrowFillsTheGapWithDefaults) {
  CountedArray array;
  Fill(array, {1});
  array.SetAtGrow(3, Counted(4));
  EXPECT_EQ(Values(array), (std::vector<int>{1, 0, 0, 4}));
  // Index 1 is already inside the array, so the element is replaced and the size stays 4.
  array.SetAtGrow(1, Counted(2));
  EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 0, 4}));
  EXPECT_EQ(Counted::live, 4);
  EXPECT_TRUE(ThrowsInvalidArg([&] { array.SetAtGrow(-1, Counted(5)); }));
  EXPECT_EQ(array.GetSize(), 4);
}

// The element passed in may be one of the array's own, in storage that growing reallocates.
// Texts too long for in-place storage make a stale read visible (and trip AddressSanitizer).
TEST_F(ArrayTest, GrowingWithItsOwnElementCopiesItFirst) {
  const CString text = L"a text well beyond any short-string buffer";
  CStringArray array;
  array.Add(text);
  array.SetAtGrow(100, array[0]);
  EXPECT_EQ(array[100], text);
  // The size goes from 101 to 1002: indexes 101 to 999 become empty texts, 1000 and 1001 get the
  // copies.
  array.InsertAt(1000, array[100], 2);
  EXPECT_EQ(array[1001], text);
  // Here the argument itself is shifted, from index 1001 to 1051. Indexes 0 to 49 are the new
  // copies and 50 is the old first element.
  array.InsertAt(0, array[1001], 50);
  EXPECT_EQ(array[49], text);
  EXPECT_EQ(array[50], text);
  for (int i = 0; i < 300; ++i) array.Add(array[0]);
  EXPECT_EQ(array[array.GetUpperBound()], text);
}

TEST_F(ArrayTest, InsertAtShiftsTheTail) {
  CountedArray array;
  Fill(array, {1, 2, 3});
  array.InsertAt(1, Counted(9), 2);
  EXPECT_EQ(Values(array), (std::vector<int>{1, 9, 9, 2, 3}));
  // An index equal to the size appends.
  array.InsertAt(5, Counted(8));
  EXPECT_EQ(Values(array), (std::vector<int>{1, 9, 9, 2, 3, 8}));
  // Index 8 is past the size of 6, so 6 and 7 are filled with defaults first and the size becomes
  // 9.
  array.InsertAt(8, Counted(7));
  EXPECT_EQ(Values(array), (std::vector<int>{1, 9, 9, 2, 3, 8, 0, 0, 7}));
  EXPECT_EQ(Counted::live, 9);
}

TEST_F(ArrayTest, InsertAtRefusesANegativeIndexOrNoCount) {
  CountedArray array;
  Fill(array, {1, 2});
  EXPECT_TRUE(ThrowsInvalidArg([&] { array.InsertAt(-1, Counted(5)); }));
  // A count of zero is refused here, although RemoveAt accepts one.
  EXPECT_TRUE(ThrowsInvalidArg([&] { array.InsertAt(0, Counted(5), 0); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { array.InsertAt(0, Counted(5), -2); }));
  EXPECT_EQ(Values(array), (std::vector<int>{1, 2}));
}

TEST_F(ArrayTest, RemoveAtClosesTheGapAndDestroys) {
  CountedArray array;
  Fill(array, {1, 2, 3, 4, 5});
  array.RemoveAt(1, 3);
  EXPECT_EQ(Values(array), (std::vector<int>{1, 5}));
  EXPECT_EQ(Counted::live, 2);
  // Index 2 equals the size, which is allowed as long as nothing is to be removed.
  array.RemoveAt(2, 0);
  array.RemoveAt(0);
  EXPECT_EQ(Values(array), (std::vector<int>{5}));
}

TEST_F(ArrayTest, RemoveAtOfARangeThatRunsOutRemovesNothing) {
  CountedArray array;
  Fill(array, {1, 2, 3});
  // A pair, not a structured binding, because clang 14 cannot capture bindings in a lambda.
  for (std::pair<INT_PTR, INT_PTR> range :
       std::vector<std::pair<INT_PTR, INT_PTR>>{{1, 3}, {0, -1}, {3, 1}, {4, 0}, {1, INTPTR_MAX}}) {
    SCOPED_TRACE(std::to_string(range.first) + ", " + std::to_string(range.second));
    // In turn: one element too many, a negative count, a start at the end, a start past the end
    // even with no count, and a count whose sum with the index would overflow.
    EXPECT_TRUE(ThrowsInvalidArg([&] { array.RemoveAt(range.first, range.second); }));
  }
  EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));
}

TEST_F(ArrayTest, AddAndAppendReturnWhereTheNewElementsStart) {
  CountedArray a;
  EXPECT_EQ(a.Add(Counted(1)), 0);
  EXPECT_EQ(a.Add(Counted(2)), 1);
  CountedArray b;
  Fill(b, {3, 4});
  // The result is the old size, 2, which is the index of the first appended element.
  EXPECT_EQ(a.Append(b), 2);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Values(b), (std::vector<int>{3, 4}));
  // Appending an array to itself is refused, whereas Copy from itself, tested below, is accepted
  // and changes nothing.
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.Append(a); }));
  EXPECT_EQ(a.GetSize(), 4);
}

TEST_F(ArrayTest, CopyReplacesTheContents) {
  CountedArray a;
  Fill(a, {1, 2, 3, 4});
  CountedArray b;
  Fill(b, {8, 9});
  a.Copy(b);
  EXPECT_EQ(Values(a), (std::vector<int>{8, 9}));
  // Two elements in each array: the four that a held before are gone.
  EXPECT_EQ(Counted::live, 4);
  // Changing the source afterwards must not show in a, which holds copies.
  b.SetAt(0, Counted(0));
  EXPECT_EQ(a[0].value, 8);
  a.Copy(a);
  EXPECT_EQ(Values(a), (std::vector<int>{8, 9}));
}

TEST_F(ArrayTest, RemoveAllEmptiesTheArray) {
  CountedArray array;
  Fill(array, {1, 2});
  array.RemoveAll();
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(array.GetUpperBound(), -1);
  EXPECT_TRUE(ThrowsInvalidArg([&] { array.GetAt(0); }));
}

TEST_F(ArrayTest, NewWordsAreZero) {
  CWordArray words;
  // Stores 0xFFFE down to 0xFFBF, none of them zero, so that any old value left in reused storage
  // shows when the array grows again.
  for (WORD w = 1; w <= 64; ++w) words.Add(static_cast<WORD>(0xFFFF - w));
  words.SetSize(0);
  words.SetSize(64);
  for (INT_PTR i = 0; i < words.GetSize(); ++i) ASSERT_EQ(words[i], 0) << "at " << i;
}

TEST_F(ArrayTest, StringArrayTakesLiterals) {
  CStringArray texts;
  texts.Add(L"one");
  texts.SetAtGrow(2, L"three");
  // The gap at index 1 holds an empty text by now; the insertion pushes it to 2 and "three" to 3.
  texts.InsertAt(1, L"between");
  EXPECT_EQ(Texts(texts), (std::vector<std::wstring>{L"one", L"between", L"", L"three"}));
}

}  // namespace
