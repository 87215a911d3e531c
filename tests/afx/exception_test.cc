/*
 * Checks who ends an exception thrown by pointer: Delete() destroys a heap object made to delete
 * itself, but spares a static or stack one.
 */
#include <gtest/gtest.h>

#include "orvanta/afx.h"

namespace {

TEST(InvalidArgExceptionTest, IsThrownAsAPointerToOneStaticObject) {
  CException* first = nullptr;
  try {
    AfxThrowInvalidArgException();
  } catch (CException* e) {
    first = e;
    e->Delete();  // must leave the static object alone
  }
  ASSERT_NE(first, nullptr);
  try {
    AfxThrowInvalidArgException();
  } catch (CInvalidArgException* e) {
    // The same address again means that no new object was made for the second throw.
    EXPECT_EQ(e, first);
    e->Delete();
  }
}

// Counts its destructions, so a test can see whether Delete() ended it.
class ProbeException : public CException {
 public:
  static inline int destroyed = 0;
  using CException::CException;
  ~ProbeException() override { ++destroyed; }
};

TEST(ExceptionTest, DeleteFreesOnlyAnAutoDeletingException) {
  ProbeException::destroyed = 0;
  try {
    throw new ProbeException();
  } catch (CException* e) {
    e->Delete();
  }
  EXPECT_EQ(ProbeException::destroyed, 1);

  {
    // Passing false turns self-deletion off, so the count rises only when the block ends.
    ProbeException on_stack(false);
    on_stack.Delete();
    EXPECT_EQ(ProbeException::destroyed, 1);
  }
  EXPECT_EQ(ProbeException::destroyed, 2);
}

}  // namespace
