// A caller that may read the machine root but not write it, played by a child process that drops
// root: what the settings with a machine write-back give.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/settings/settings_test.h"
#include "tests/support/child_process.h"

namespace orvanta::testing {
namespace {

class ReadOnlyMachineTest : public SettingsTest {};

const Place kMachineDeduzu{HKEY_LOCAL_MACHINE, L"Deduzu\\Configuration"};
const Place kShutDown{HKEY_LOCAL_MACHINE, L"Global\\Zedaverade ShutDown"};

// A caller that may read the machine root but not write it: the machine write-backs fail on every
// call, the getters still hand out their defaults, and the machine setters fail.
TEST_F(ReadOnlyMachineTest, MachineWriteBackFailsForACallerThatMayNotWriteTheMachineRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  // The machine hive exists, so the child opens it read-only.
  Store(kMachineGlobal, L"Orvanta Path", L"C:\\Orvanta");
  Store({HKEY_LOCAL_MACHINE, L"Tabulex"}, L"Executable", L"Report.exe");
  int result = RunInChild([] {
    if (!DropRoot()) return 10;
    for (int call = 0; call < 2; ++call) {
      int mode = -1;
      if (GetOrvantaProcessingMode(mode) != 0) return 11;
      if (mode != 0) return 12;
      mode = -1;
      if (GetZedaveradeShutDownMode(mode) != 0) return 13;
      if (mode != 1) return 14;
    }
    if (SetOrvantaProcessingMode(3) != 0) return 15;
    if (SetZedaveradeShutDownMode(2) != 0) return 16;
    // Reading what is there still works.
    CString path;
    if (GetOrvantaPath(path) != 1 || path != L"C:\\Orvanta") return 17;
    // The Tabulex getters open an existing key without asking to create it...
    if (GetTabulexProgramPathName(path) != 1 ||
        path != L"C:\\Orvanta\\System\\Programs\\Report.exe")
      return 18;
    if (GetTabulexTemplateExtension(path) != 0) return 19;
    // ... and the other user's hive is out of reach: a user write-back fails too.
    CString font;
    if (GetOrvantaFixedPitchFontName(font) != 0 || font != L"Courier New") return 20;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(StoredAt(kMachineDeduzu, L"ProcessingMode"), L"<no text value>");
  EXPECT_EQ(StoredAt(kShutDown, L"ShutDownMode"), L"<no text value>");
  // With the rights to write, the same calls store their defaults.
  int mode = -1;
  EXPECT_EQ(GetOrvantaProcessingMode(mode), 1);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(GetZedaveradeShutDownMode(mode), 1);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(StoredAt(kMachineDeduzu, L"ProcessingMode"), L"0");
  EXPECT_EQ(StoredAt(kShutDown, L"ShutDownMode"), L"1");
}

}  // namespace
}  // namespace orvanta::testing
