// A call that writes settings commits once, however many values it writes and whether or not its
// key had to be made.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orvanta/regkey.h"
#include "orvanta/settings.h"
#include "tests/settings/settings_test.h"
#include "tests/support/commit_count.h"

namespace orvanta::testing {
namespace {

class SettingCommitsTest : public SettingsTest {};

TEST_F(SettingCommitsTest, EachCallThatWritesSettingsCommitsOnce) {
  struct Case {
    const char* what;
    std::function<int()> call;
  };
  const std::vector<Case> cases = {
      {"a setter whose key is missing", [] { return SetOrvantaMassResolution(2.5); }},
      {"the mass defect setter's four values", [] { return SetOrvantaMassDefect(1, 2, 3, 4); }},
      {"a getter that writes its default back",
       [] {
         CString name;
         return GetOrvantaProportionalFontName(name);
       }},
      {"a setter of the machine root", [] { return SetZedaveradeShutDownMode(3); }},
      {"a getter of the machine root that writes its default back",
       [] {
         int mode = 0;
         return GetOrvantaProcessingMode(mode);
       }},
      {"a profile write whose key is missing",
       [] { return KWritePrivateProfileStr(L"Profiles\\New", L"Name", L"text"); }},
  };
  // Both hives exist before the counts start.
  Store(kUserGlobal, L"Seed", L"1");
  Store(kMachineGlobal, L"Seed", L"1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommitCount user(HKEY_CURRENT_USER);
    CommitCount machine(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(c.call(), 1);
    EXPECT_EQ(user.made() + machine.made(), 1u);
  }
}

}  // namespace
}  // namespace orvanta::testing
