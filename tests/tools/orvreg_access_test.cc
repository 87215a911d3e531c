// What the tool tells a user who may not write where a command would write: which hive refused,
// why, and how to get access; and an account whose home folder cannot hold a user hive.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include "tests/support/child_process.h"
#endif
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

class OrvregAccessTest : public OrvregTest {
 protected:
  void SetUp() override {
    OrvregTest::SetUp();
#if defined(_WIN32)
    GTEST_SKIP() << "Wine runs every program as one user, an administrator: there is none to "
                    "drop to";
#else
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
    ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
    tool_ = ToolCopyIn(store_folder());
    ASSERT_FALSE(tool_.empty());
#endif
  }

#if !defined(_WIN32)
  // Runs `args` as an unprivileged user; 0 when it exits 1, writes nothing to standard output and
  // says each of `says` on standard error, which begins with `prefix`.
  int RefusedAsUser(const std::string& store, const std::string& args, const std::string& prefix,
                    const std::vector<std::string>& says) {
    return RunInChild([&] {
      if (!DropRoot()) return 10;
      ToolRun run = RunOrvreg(store, args, tool_);
      if (run.exit_code != 1) return 11;
      if (!run.out.empty()) return 12;
      if (run.err.rfind(prefix, 0) != 0) return 13;
      for (const std::string& text : says) {
        if (run.err.find(text) == std::string::npos) return 14;
      }
      return 0;
    });
  }

  std::string tool_;
#endif
};

// Each command that writes the machine hive, or needs write access to it, is refused with the
// hive's account of why and how to become one of its writers.
TEST_F(OrvregAccessTest, ARefusedWriteSaysHowToGetAccess) {
#if !defined(_WIN32)
  ASSERT_EQ(Orvreg("set 'HKLM\\Software\\Lab' v --type REG_SZ root").exit_code, 0);
  const std::string machine = store_folder() + "/machine";
  const std::string why = machine + ": this user may read the hive but not write it";
  const std::string how =
      "run it as root, or as a member of a writers' group once the installer "
      "has given " +
      machine + " to that group (see orvreg(1), FILES)";
  struct Case {
    const char* args;
    const char* prefix;
    std::string what;
  } const cases[] = {
      {"set 'HKLM\\Software\\Lab' v --type REG_SZ user",
       "orvreg set: ", "HKEY_LOCAL_MACHINE\\Software\\Lab: access denied: "},
      {"delete 'HKLM\\Software\\Lab' v",
       "orvreg delete: ", "HKEY_LOCAL_MACHINE\\Software\\Lab: access denied: "},
      {"delete 'HKLM\\Software' --recursive",
       "orvreg delete: ", "HKEY_LOCAL_MACHINE\\Software: access denied: "},
      {"devices", "orvreg devices: ",
       "the device lists need write access to HKEY_LOCAL_MACHINE: access denied: "},
      {"devices --json --configured", "orvreg devices: ",
       "the device lists need write access to HKEY_LOCAL_MACHINE: access denied: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusedAsUser(store_folder(), c.args, c.prefix, {c.what + why, how}), 0) << c.args;
  }
  EXPECT_EQ(Orvreg("query 'HKLM\\Software\\Lab' v").out,
            "HKEY_LOCAL_MACHINE\\Software\\Lab\n    v    REG_SZ    root\n");

  // Once the installer has given the folder to a group, the refusal names that group.
  const gid_t writers = 1;
  const group* named = getgrgid(writers);
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(chown(machine.c_str(), 0, writers), 0);
  ASSERT_EQ(chmod(machine.c_str(), 02775), 0);
  EXPECT_EQ(RefusedAsUser(
                store_folder(), "set 'HKLM\\Software\\Lab' v --type REG_SZ user", "orvreg set: ",
                {why, "run it as root or as a member of the group " + std::string(named->gr_name) +
                          ", which the installer has given " + machine + " to"}),
            0);
#endif
}

// An account whose home folder is missing (nobody's is /nonexistent) can keep no user hive: a
// write names the folder and why, and check says that there is none and why, rather than
// "nothing stored yet". The machine hive is not touched: only HKEY_CURRENT_USER is named.
TEST_F(OrvregAccessTest, AHomeThatCannotHoldAUserHiveIsNamed) {
#if !defined(_WIN32)
  struct stat info;
  if (stat("/nonexistent", &info) == 0) GTEST_SKIP() << "/nonexistent exists on this machine";
  const std::string folder = "/nonexistent/.config/orvanta/registry";
  const std::string why = folder + ": cannot be made: / is not writable for this user";
  auto as_nobody = [&](const std::string& args, int exit_code, bool out, const std::string& says) {
    return RunInChild([&] {
      if (!DropRoot()) return 10;
      unsetenv("ORVANTA_REGISTRY");
      unsetenv("XDG_CONFIG_HOME");
      setenv("HOME", "/nonexistent", 1);
      ToolRun run = RunOrvreg("", args, tool_);
      if (run.exit_code != exit_code) return 11;
      if ((out ? run.out : run.err).find(says) == std::string::npos) return 12;
      return 0;
    });
  };
  EXPECT_EQ(as_nobody("set 'HKCU\\Software\\X' v --type REG_SZ x", 1, false,
                      "orvreg set: HKEY_CURRENT_USER\\Software\\X: access denied: " + why),
            0);
  EXPECT_EQ(as_nobody("check --root HKCU", 0, true,
                      "HKEY_CURRENT_USER: " + folder + ": no hive, and none can be made: " + why),
            0);
#endif
}

}  // namespace
}  // namespace orvanta::testing
