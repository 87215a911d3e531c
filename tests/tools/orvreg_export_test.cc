// The file that orvreg export writes: who may read it and who owns it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr int kNoFile = -1;

// An export of user settings is private from its creation; one of the machine's follows the
// umask; one that replaces a file keeps that file's mode and owner.
struct ModeCase {
  const char* name;
  const char* key;
  int existing_mode;  // the mode of the file the export replaces, or kNoFile
  mode_t umask;
  mode_t expected;
  bool another_owner = false;  // the replaced file belongs to another user (needs root)
};

// Names the case in test listings.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class OrvregExportModeTest : public OrvregTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OrvregExportModeTest, FileGetsTheModeAndOwnerItShould) {
  const ModeCase& c = GetParam();
  if (c.another_owner && geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(Orvreg("set 'HKLM\\Software\\Maker' v --type REG_SZ machine").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Maker' v --type REG_SZ user").exit_code, 0);
  const std::string file = FilePath("out.reg");
  if (c.existing_mode != kNoFile) {
    ASSERT_TRUE(WriteFile(file, "old"));
    ASSERT_EQ(chmod(file.c_str(), static_cast<mode_t>(c.existing_mode)), 0);
    if (c.another_owner) {
      ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
    }
  }

  mode_t saved = umask(c.umask);
  ToolRun run = Orvreg("export '" + std::string(c.key) + "' '" + file + "'");
  umask(saved);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  struct stat info;
  ASSERT_EQ(lstat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << (info.st_mode & 07777);
  EXPECT_EQ(info.st_uid, c.another_owner ? kNobody : geteuid());
  EXPECT_EQ(info.st_gid, c.another_owner ? kNogroup : getegid());
  EXPECT_EQ(ReadFile(file).substr(0, 2), "\xFF\xFE") << "the export replaced the old text";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OrvregExportModeTest,
    ::testing::Values(
        ModeCase{"MachineNewFileFollowsTheUmask", "HKLM", kNoFile, 022, 0644},
        ModeCase{"MachineNewFileUnderAStrictUmask", "HKLM", kNoFile, 077, 0600},
        ModeCase{"MachineNewFileUnderAGroupUmask", "HKLM", kNoFile, 002, 0664},
        ModeCase{"UserNewFileIsPrivate", "HKCU", kNoFile, 022, 0600},
        ModeCase{"UserNewFileIsPrivateUnderAnOpenUmask", "HKCU", kNoFile, 0, 0600},
        ModeCase{"KeyBelowTheUserRootIsPrivate", "HKCU\\Software\\Maker", kNoFile, 002, 0600},
        ModeCase{"UserNewFileStillNarrowedByTheUmask", "HKCU", kNoFile, 0277, 0400},
        ModeCase{"MachineReplacingAPrivateFileKeepsIt", "HKLM", 0600, 022, 0600},
        ModeCase{"MachineReplacingKeepsAGroupMode", "HKLM", 0640, 077, 0640},
        ModeCase{"UserReplacingKeepsAnOpenerMode", "HKCU", 0644, 022, 0644},
        ModeCase{"UserReplacingAPrivateFileKeepsIt", "HKCU", 0600, 0, 0600},
        ModeCase{"ReplacingKeepsAnotherUsersOwnership", "HKLM", 0640, 022, 0640, true}));

using OrvregExportTest = OrvregTest;

// A user may replace another user's file in a folder open to all, but could not give the export
// that owner: the export is refused and the file left as it was.
TEST_F(OrvregExportTest, ReplacingAFileWhoseOwnerCannotBeKeptChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  const std::string shared = FilePath("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  const std::string file = shared + "/roots.reg";
  ASSERT_TRUE(WriteFile(file, "root's"));
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  const std::string store = store_folder();
  const std::string tool = ToolCopyIn(store);
  ASSERT_FALSE(tool.empty());

  int code = RunInChild([&] {
    if (!DropRoot()) return 10;
    ToolRun run = RunOrvreg(store, "export HKLM '" + file + "'", tool);
    if (run.err.find("owner") == std::string::npos) return 11;
    return run.exit_code;
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ReadFile(file), "root's");
  struct stat info;
  ASSERT_EQ(lstat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shared)) {
    EXPECT_EQ(entry.path().filename(), "roots.reg") << "no temporary file is left behind";
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace orvanta::testing
