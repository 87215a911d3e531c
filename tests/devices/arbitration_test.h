// The fixtures of the arbitration's tests across real processes.
#ifndef ORVANTA_TESTS_DEVICES_ARBITRATION_TEST_H_
#define ORVANTA_TESTS_DEVICES_ARBITRATION_TEST_H_

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/devices/participant.h"

namespace orvanta::testing {

using Results = std::vector<bool>;
inline constexpr Role kUser = Role::kUser;
inline constexpr Role kEditor = Role::kEditor;

class ArbitrationTest : public ::testing::Test {
 protected:
#if !defined(_WIN32)
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
#endif

  static bool UserMarkerHeld() { return MarkerHeld(kUserMarkerName); }
  static bool EditorMarkerHeld() { return MarkerHeld(kEditorMarkerName); }

  // The result of one call in a fresh process that ends right after.
  static bool EnterOnce(Role role) {
    Participant once({role});
    Results results = once.Results();
    EXPECT_EQ(once.Exit(), 0);
    return results == Results{true};
  }

#if !defined(_WIN32)
  PrivateRuntimeFolder folder_;
#endif
};

enum class Ending { kExit, kKill };

struct EndingCase {
  const char* name;
  Ending ending;
};

// Names the case in test listings.
inline void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class ArbitrationEndingTest : public ArbitrationTest,
                              public ::testing::WithParamInterface<EndingCase> {
 protected:
  static void End(Participant& participant) {
    if (GetParam().ending == Ending::kExit) {
      EXPECT_EQ(participant.Exit(), 0);
    } else {
      EXPECT_EQ(participant.Kill(), kKilledExitCode);
    }
  }
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_DEVICES_ARBITRATION_TEST_H_
