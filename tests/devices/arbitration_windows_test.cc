// The editor/user arbitration on Windows, within one process: kernel32's named mutex and events.
// Each test runs in a process of its own, so it starts with no markers of its own held.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <thread>
#include <vector>

#include "orvanta/arbitration.h"

namespace {

constexpr wchar_t kMutexName[] = L"f717abcb-efb5-4cb0-a50d-11ccebc44960";
constexpr wchar_t kEditorMarkerName[] = L"689ed114-21cc-4c57-b37e-bf1d259370a8";
constexpr wchar_t kUserMarkerName[] = L"80d986c3-afdb-4b78-a4f7-a2443b5f9267";

// Whether an object of that name exists (some handle to it is open).
bool Exists(const wchar_t* name) {
  HANDLE handle = OpenEventW(SYNCHRONIZE, FALSE, name);
  if (handle == nullptr) return false;
  CloseHandle(handle);
  return true;
}

enum class Role { kUser, kEditor };

bool Enter(Role role) {
  return role == Role::kUser ? EnterInstrumentUser() : EnterInstrumentEditor();
}

struct SequenceCase {
  const char* name;
  std::vector<Role> calls;
  std::vector<bool> results;
  bool user_marker;  // held afterwards
  bool editor_marker;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class ArbitrationMarkersTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ArbitrationMarkersTest, OneProcessGetsWhatItsStateAllowsAndHoldsItsMarkers) {
  const SequenceCase& sequence = GetParam();
  std::vector<bool> results;
  for (Role role : sequence.calls) results.push_back(Enter(role));
  EXPECT_EQ(results, sequence.results);
  EXPECT_EQ(Exists(kUserMarkerName), sequence.user_marker);
  EXPECT_EQ(Exists(kEditorMarkerName), sequence.editor_marker);
}

constexpr Role kUser = Role::kUser;
constexpr Role kEditor = Role::kEditor;

INSTANTIATE_TEST_SUITE_P(
    Sequences, ArbitrationMarkersTest,
    ::testing::Values(SequenceCase{"User", {kUser}, {true}, true, false},
                      SequenceCase{"Editor", {kEditor}, {true}, true, true},
                      SequenceCase{"UserThenEditor", {kUser, kEditor}, {true, false}, true, false},
                      SequenceCase{"EditorThenUser", {kEditor, kUser}, {true, false}, true, true},
                      SequenceCase{"UserTwice", {kUser, kUser}, {true, true}, true, false},
                      SequenceCase{"EditorTwice", {kEditor, kEditor}, {true, false}, true, true}));

// An owner that ends without releasing the mutex leaves it abandoned: the next caller owns it all
// the same, gets in, and lets it go again for everyone after it.
TEST(ArbitrationAbandonedMutexTest, NextCallerOwnsItAndReleasesIt) {
  std::thread owner([] {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // Ends owning it; the handle stays open, so that the mutex itself lives on.
  });
  owner.join();

  EXPECT_TRUE(EnterInstrumentUser());
  EXPECT_TRUE(Exists(kUserMarkerName));
  std::thread next([] {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kMutexName);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "the mutex was kept owned";
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  next.join();
  EXPECT_FALSE(EnterInstrumentEditor());
}

}  // namespace
