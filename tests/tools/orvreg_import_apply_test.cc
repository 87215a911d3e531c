// orvreg import as administrators and configuration management use it, run as a process: only
// real changes are made and counted, a file that changes nothing writes nothing, --dry-run tells
// the changes and makes none, and "-" stands for the standard streams.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include "tests/support/child_process.h"
#endif
#include "tests/tools/orvreg_run.h"
#include "tests/tools/root_state.h"

namespace orvanta::testing {
namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// The store every case starts from.
const std::string kStored = kHeader +
                            "[HKEY_CURRENT_USER\\Software\\Lab]\r\n"
                            "\"Same\"=\"text\"\r\n"
                            "\"Count\"=dword:00000002\r\n"
                            "\"Old\"=\"going\"\r\n"
                            "@=\"unnamed\"\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Lab\\Tree\\Deep]\r\n\"v\"=\"1\"\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Lab]\r\n\"Path\"=\"C:\\\\Lab\"\r\n\r\n";

class OrvregImportApplyTest : public OrvregTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFile(FilePath("stored.reg"), kStored));
    ToolRun run = Orvreg("import '" + FilePath("stored.reg") + "'");
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }

  ToolRun Import(const std::string& options, const std::string& file) {
    EXPECT_TRUE(WriteFile(FilePath("in.reg"), Utf16File(file)));
    return Orvreg("import " + options + " '" + FilePath("in.reg") + "'");
  }
};

// Every kind of line, each once as a real change and once as none.
const std::string kMixed = kHeader +
                           "[HKEY_CURRENT_USER\\Software\\Lab]\r\n"
                           "\"same\"=\"text\"\r\n"
                           "\"Count\"=dword:00000003\r\n"
                           "\"New\"=hex:01,ff\r\n"
                           "\"Old\"=-\r\n"
                           "\"Absent\"=-\r\n"
                           "@=\"unnamed\"\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Lab\\Made]\r\n\r\n"
                           "[-HKEY_CURRENT_USER\\Software\\Lab\\Tree]\r\n\r\n"
                           "[-HKEY_CURRENT_USER\\Software\\Lab\\Never]\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Lab]\r\n\"Path\"=\"C:\\\\Lab\"\r\n\r\n";

TEST_F(OrvregImportApplyTest, DryRunPrintsTheRealChangesAndWritesNothing) {
  const std::string before = Snapshot();
  const std::uint64_t user = RootState(HKEY_CURRENT_USER);
  const std::uint64_t machine = RootState(HKEY_LOCAL_MACHINE);
  struct Case {
    const char* options;
    std::string out;
  } const cases[] = {
      {"--dry-run",
       "~ HKEY_CURRENT_USER\\Software\\Lab : Count REG_DWORD 2 -> REG_DWORD 3\n"
       "+ HKEY_CURRENT_USER\\Software\\Lab : New = REG_BINARY \"01FF\"\n"
       "- HKEY_CURRENT_USER\\Software\\Lab : Old\n"
       "+ HKEY_CURRENT_USER\\Software\\Lab\\Made\n"
       "- HKEY_CURRENT_USER\\Software\\Lab\\Tree\n"},
      {"--dry-run --json",
       "[\n"
       "  {\"op\": \"~\", \"key\": \"HKEY_CURRENT_USER\\\\Software\\\\Lab\", \"name\": \"Count\", "
       "\"old\": {\"type\": \"REG_DWORD\", \"data\": 2}, "
       "\"new\": {\"type\": \"REG_DWORD\", \"data\": 3}},\n"
       "  {\"op\": \"+\", \"key\": \"HKEY_CURRENT_USER\\\\Software\\\\Lab\", \"name\": \"New\", "
       "\"new\": {\"type\": \"REG_BINARY\", \"data\": \"01FF\"}},\n"
       "  {\"op\": \"-\", \"key\": \"HKEY_CURRENT_USER\\\\Software\\\\Lab\", \"name\": \"Old\", "
       "\"old\": {\"type\": \"REG_SZ\", \"data\": \"going\"}},\n"
       "  {\"op\": \"+\", \"key\": \"HKEY_CURRENT_USER\\\\Software\\\\Lab\\\\Made\"},\n"
       "  {\"op\": \"-\", \"key\": \"HKEY_CURRENT_USER\\\\Software\\\\Lab\\\\Tree\"}\n"
       "]\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = Import(c.options, kMixed);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << c.options;
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(RootState(HKEY_CURRENT_USER), user);
  EXPECT_EQ(RootState(HKEY_LOCAL_MACHINE), machine);
  // The import itself makes exactly the changes that the dry run listed.
  ToolRun run = Import("", kMixed);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, FilePath("in.reg") + ": 5 changes applied\n");
}

// A change is compared with what the changes before it in the file made, not with the store
// as it was: a key deleted and made again is made anew (its open handles end), with the values
// that follow.
TEST_F(OrvregImportApplyTest, DryRunFollowsTheFileInOrder) {
  const std::string file = kHeader +
                           "[HKEY_CURRENT_USER\\Software\\Lab]\r\n"
                           "\"Count\"=dword:00000007\r\n"
                           "\"Count\"=dword:00000002\r\n\r\n"
                           "[-HKEY_CURRENT_USER\\Software\\Lab\\Tree]\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Lab\\Tree\\Deep]\r\n"
                           "\"v\"=\"1\"\r\n"
                           "\"v\"=-\r\n"
                           "\"v\"=-\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Lab\\Tree\\Deep\\More]\r\n\r\n";
  ToolRun run = Import("--dry-run", file);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "~ HKEY_CURRENT_USER\\Software\\Lab : Count REG_DWORD 2 -> REG_DWORD 7\n"
            "~ HKEY_CURRENT_USER\\Software\\Lab : Count REG_DWORD 7 -> REG_DWORD 2\n"
            "- HKEY_CURRENT_USER\\Software\\Lab\\Tree\n"
            "+ HKEY_CURRENT_USER\\Software\\Lab\\Tree\\Deep\n"
            "+ HKEY_CURRENT_USER\\Software\\Lab\\Tree\\Deep : v = REG_SZ \"1\"\n"
            "- HKEY_CURRENT_USER\\Software\\Lab\\Tree\\Deep : v\n"
            "+ HKEY_CURRENT_USER\\Software\\Lab\\Tree\\Deep\\More\n");
  run = Import("", file);
  EXPECT_EQ(run.out, FilePath("in.reg") + ": 7 changes applied\n") << run.err;
}

TEST_F(OrvregImportApplyTest, AFileThatChangesNothingWritesNothing) {
  const std::string before = Snapshot();
  const std::uint64_t user = RootState(HKEY_CURRENT_USER);
  const std::uint64_t machine = RootState(HKEY_LOCAL_MACHINE);
  ASSERT_NE(user, 0u);
  ASSERT_NE(machine, 0u);
  // The stored file again, and one of changes that are none: names in another case, a key that
  // exists, deletions of what is absent.
  const std::string nothing = kHeader +
                              "[HKEY_CURRENT_USER\\SOFTWARE\\lab]\r\n"
                              "\"SAME\"=\"text\"\r\n"
                              "\"Absent\"=-\r\n\r\n"
                              "[-HKEY_CURRENT_USER\\Software\\Nowhere]\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\Software]\r\n\r\n";
  for (const std::string& file : {kStored, nothing}) {
    ToolRun run = Import("", file);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, FilePath("in.reg") + ": no changes\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(RootState(HKEY_CURRENT_USER), user) << file;
    EXPECT_EQ(RootState(HKEY_LOCAL_MACHINE), machine) << file;
  }
  EXPECT_EQ(Snapshot(), before);
  // One real change writes its own hive only.
  ToolRun run = Import("", kHeader + "[HKEY_CURRENT_USER\\Software\\Lab]\r\n\"Same\"=\"new\"\r\n");
  EXPECT_EQ(run.out, FilePath("in.reg") + ": 1 change applied\n") << run.err;
  EXPECT_NE(RootState(HKEY_CURRENT_USER), user);
  EXPECT_EQ(RootState(HKEY_LOCAL_MACHINE), machine);
}

// In a file for both hives, each hive is written when one of its own changes is real, wherever
// that change stands and whatever the other hive's changes are.
TEST_F(OrvregImportApplyTest, AFileForBothHivesWritesEachHiveThatItChanges) {
  const std::string user_same = "[HKEY_CURRENT_USER\\Software\\Lab]\r\n\"Same\"=\"text\"\r\n";
  const std::string machine_same =
      "[HKEY_LOCAL_MACHINE\\Software\\Lab]\r\n\"Path\"=\"C:\\\\Lab\"\r\n";
  auto user_new = [](int n) {
    return "[HKEY_CURRENT_USER\\Software\\Lab]\r\n\"Case\"=dword:" + std::to_string(n) + "\r\n";
  };
  auto machine_new = [](int n) {
    return "[HKEY_LOCAL_MACHINE\\Software\\Lab]\r\n\"Case\"=dword:" + std::to_string(n) + "\r\n";
  };
  struct Case {
    std::string body;
    bool user_written;
    bool machine_written;
    const char* out;
  } const cases[] = {
      {machine_same + user_new(1), true, false, "1 change applied"},
      {user_same + machine_same + user_new(2), true, false, "1 change applied"},
      {user_same + machine_new(3), false, true, "1 change applied"},
      {machine_same + user_same + machine_new(4), false, true, "1 change applied"},
      {machine_new(5) + user_same + user_new(6), true, true, "2 changes applied"},
      {user_same + machine_same + user_same, false, false, "no changes"},
  };
  for (const Case& c : cases) {
    const std::uint64_t user = RootState(HKEY_CURRENT_USER);
    const std::uint64_t machine = RootState(HKEY_LOCAL_MACHINE);
    ToolRun run = Import("", kHeader + c.body);
    EXPECT_EQ(run.out, FilePath("in.reg") + ": " + c.out + "\n") << c.body << run.err;
    EXPECT_EQ(RootState(HKEY_CURRENT_USER) != user, c.user_written) << c.body;
    EXPECT_EQ(RootState(HKEY_LOCAL_MACHINE) != machine, c.machine_written) << c.body;
  }
}

// A user who may not write the machine hive is refused a file that touches it, and so is that
// user's dry run: it tells what the import would do, which is nothing, with the same exit code,
// and how to become one of the hive's writers.
TEST_F(OrvregImportApplyTest, ADryRunIsRefusedWhereTheImportIs) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine runs every program as one user: there is none to drop to";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  ASSERT_EQ(Orvreg("set 'HKLM\\Software\\Lab' Path --type REG_SZ old").exit_code, 0);
  const std::string file = FilePath("machine.reg");
  ASSERT_TRUE(WriteFile(file, kHeader + "[HKEY_LOCAL_MACHINE\\Software\\Lab]\r\n"
                                        "\"Path\"=\"C:\\\\Lab\"\r\n\"Extra\"=dword:00000001\r\n"));
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  const std::string store = store_folder(), tool = ToolCopyIn(store);
  ASSERT_FALSE(tool.empty());
  const std::uint64_t machine = RootState(HKEY_LOCAL_MACHINE);
  struct Case {
    const char* command;
    const char* nothing;
  } const cases[] = {
      {"import", "nothing was changed"},
      {"import --dry-run", "nothing would be changed"},
      {"import --dry-run --json", "nothing would be changed"},
  };
  for (const Case& c : cases) {
    int result = RunInChild([&] {
      if (!DropRoot()) return 10;
      ToolRun run = RunOrvreg(store, std::string(c.command) + " '" + file + "'", tool);
      if (!run.out.empty()) return 11;
      for (const std::string& says :
           {std::string("orvreg import: ") + file + ": " + c.nothing,
            std::string("HKEY_LOCAL_MACHINE cannot be changed: access denied"),
            store + "/machine: this user may read the hive but not write it",
            std::string("run it as root, or as a member of a writers' group")}) {
        if (run.err.find(says) == std::string::npos) return 12;
      }
      return run.exit_code;
    });
    EXPECT_EQ(result, 1) << c.command;
  }
  EXPECT_EQ(RootState(HKEY_LOCAL_MACHINE), machine);
  // Root's dry run of the same file lists the changes that its import then makes.
  EXPECT_EQ(Orvreg("import --dry-run '" + file + "'").out,
            "~ HKEY_LOCAL_MACHINE\\Software\\Lab : Path REG_SZ \"old\" -> REG_SZ \"C:\\\\Lab\"\n"
            "+ HKEY_LOCAL_MACHINE\\Software\\Lab : Extra = REG_DWORD 1\n");
#endif
}

TEST_F(OrvregImportApplyTest, JsonNeedsDryRun) {
  ToolRun run = Import("--json", kMixed);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
}

TEST_F(OrvregImportApplyTest, StandardStreamsBothWays) {
  ASSERT_EQ(Orvreg("export HKCU '" + FilePath("file.reg") + "'").exit_code, 0);
  ToolRun exported = Orvreg("export HKCU -");
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.out, ReadFile(FilePath("file.reg")));
  EXPECT_FALSE(exported.out.empty());

  ASSERT_EQ(Orvreg("delete HKCU\\\\Software --recursive").exit_code, 0);
  ToolRun imported = Orvreg("import - < '" + FilePath("file.reg") + "'");
  EXPECT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.out, "standard input: 9 changes applied\n");
  EXPECT_EQ(Orvreg("export HKCU -").out, exported.out);
  // What export wrote, the store now holds: importing it again changes nothing.
  EXPECT_EQ(Orvreg("import - < '" + FilePath("file.reg") + "'").out,
            "standard input: no changes\n");
  // A file on standard input is checked whole as well: an error changes nothing.
  ASSERT_TRUE(WriteFile(FilePath("bad.reg"), kHeader + "[HKEY_CURRENT_USER\\New]\r\nbad\r\n"));
  ToolRun bad = Orvreg("import - < '" + FilePath("bad.reg") + "'");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("line 4"), std::string::npos) << bad.err;
  EXPECT_EQ(Orvreg("export HKCU -").out, exported.out);
}

}  // namespace
}  // namespace orvanta::testing
