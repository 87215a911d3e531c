// orvreg check run as a process: what it says of sound, missing and damaged hives, its exit codes,
// and that it follows no symbolic link and shows stored names safely.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/published_copies.h"
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

class OrvregCheckTest : public OrvregTest {
 protected:
  std::string MachineFile(const char* name) { return machine_folder() + "/" + name; }

  // Changes one byte of every copy of `text` (as the store keeps it, UTF-16LE) in the file at
  // `path`; older copies on free pages change nothing. Returns how many it changed.
  int ChangeText(const std::string& path, const std::string& text) {
    std::string needle;
    // Right for ASCII text only, where UTF-16LE is the character and a zero byte: "ne" becomes 6E
    // 00 65 00. The braces matter: with parentheses the string would be c copies of the zero byte.
    for (char c : text) needle += std::string{c, '\0'};
    std::string bytes = ReadFile(path);
    int changed = 0;
    for (std::size_t at = bytes.find(needle); at != std::string::npos;
         at = bytes.find(needle, at + 1)) {
      // Flips the lowest bit of the first letter, so 'n' (0x6E) becomes 'o' (0x6F). The file keeps
      // its length and layout, and the changed copy no longer matches the needle.
      bytes[at] ^= 1;
      ++changed;
    }
    // A failed write counts as no change, so a caller that asserts more than 0 catches both a text
    // that was not found and a file that was not written.
    return WriteFile(path, bytes) ? changed : 0;
  }

  // The transaction that the published page says the current copy holds.
  std::uint64_t PublishedTxnid() { return ReadPublishedWords(machine_folder()).txnid; }

  // The published copy current now, and its name.
  std::string CurrentCopy() { return CurrentCopyPath(machine_folder()); }
  std::string CopyName() {
    std::string path = CurrentCopy();
    return path.substr(path.rfind('/') + 1);
  }

  // Sets the transaction id of the older meta page of the file at `path` to what `change` makes of
  // it; false when the file holds no two meta pages.
  bool ChangeOlderMetaId(const std::string& path, std::uint64_t (*change)(std::uint64_t)) {
    constexpr std::size_t kTxnid = 144, kPageSize = 40;  // in a meta page
    std::string bytes = ReadFile(path);
    std::uint32_t page_size = 0;
    if (bytes.size() < kPageSize + 4) return false;
    std::memcpy(&page_size, bytes.data() + kPageSize, sizeof page_size);
    if (bytes.size() < page_size + kTxnid + 8) return false;
    std::uint64_t ids[2];
    std::memcpy(&ids[0], bytes.data() + kTxnid, 8);
    std::memcpy(&ids[1], bytes.data() + page_size + kTxnid, 8);
    std::size_t older = ids[1] < ids[0] ? 1 : 0;
    std::uint64_t id = change(ids[older]);
    std::memcpy(bytes.data() + older * page_size + kTxnid, &id, 8);
    return WriteFile(path, bytes);
  }

  // A machine hive holding the sample installation and a value to damage, and a user hive.
  void MakeStore() {
    ASSERT_EQ(Orvreg("import '" EXAMPLES_DIR "/sample-installation.reg'").exit_code, 0);
    // The search in ChangeText minds case, so "needle text" hits this data and leaves the name
    // Needle readable for the report.
    ASSERT_EQ(
        Orvreg("set 'HKLM\\Software\\Orvanta\\Probe' Needle --type REG_SZ 'needle text'").exit_code,
        0);
    // Makes sure that the user hive exists too, whatever the sample file holds.
    ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Mine' v --type REG_DWORD 7").exit_code, 0);
  }
};

TEST_F(OrvregCheckTest, AStoreWithNoHivesIsCleanAndSaysSo) {
  ToolRun run = Orvreg("check");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "HKEY_LOCAL_MACHINE: " + machine_folder() +
                         ": no hive (nothing stored yet)\n"
                         "HKEY_CURRENT_USER: " +
                         user_folder() +
                         ": no hive (nothing stored yet)\n"
                         "clean: 0 files checked\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(OrvregCheckTest, HivesMadeByTheToolAreClean) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  ToolRun run = Orvreg("check");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  for (const std::string& file : {MachineFile("data.mdb"), user_folder() + "/data.mdb"}) {
    EXPECT_NE(run.out.find(file + ": format 2, "), std::string::npos) << run.out;
  }
  bool published = !CurrentCopy().empty();
  std::size_t files = 0;
  for (std::size_t at = run.out.find(": clean\n"); at != std::string::npos;
       at = run.out.find(": clean\n", at + 1)) {
    ++files;
  }
  EXPECT_EQ(files, published ? 3u : 2u) << run.out;
  EXPECT_NE(run.out.find("clean: " + std::to_string(files) + " files checked\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("intact"), std::string::npos) << run.out;
}

TEST_F(OrvregCheckTest, AChangedValueIsNamedByItsKeyAndFailsTheCheck) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  ASSERT_GT(ChangeText(MachineFile("data.mdb"), "needle text"), 0);
  ToolRun run = Orvreg("check");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find(MachineFile("data.mdb") + ": format 2, "), std::string::npos);
  EXPECT_NE(run.out.find("  HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Probe: value \"Needle\": "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("checksum does not match"), std::string::npos) << run.out;
  // Damage in the machine hive does not end the run: the user hive is still checked and reported.
  EXPECT_NE(run.out.find(user_folder() + "/data.mdb: format 2, "), std::string::npos);
  EXPECT_NE(run.out.find("damage found: 1 file or folder damaged or unreadable\n"),
            std::string::npos)
      << run.out;
}

TEST_F(OrvregCheckTest, ADamagedPublishedCopyIsFoundBesideASoundDataFile) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  std::string copy = CurrentCopy();
  ASSERT_FALSE(copy.empty());
  ASSERT_GT(ChangeText(copy, "needle text"), 0);
  ToolRun run = Orvreg("check --root HKLM");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find(MachineFile("data.mdb") + ": format 2, "), std::string::npos);
  std::size_t damaged = run.out.find(copy + ": format 2, ");
  ASSERT_NE(damaged, std::string::npos) << run.out;
  std::string line = run.out.substr(damaged, run.out.find('\n', damaged) - damaged);
  EXPECT_NE(line.find(": 1 damage"), std::string::npos) << line;
}

// A changed meta page id lets an older state pass for the last commit in a file whose pages are
// all sound; the check names it, in the live file and in the published copy, and says which of
// the two still holds the hive.
TEST_F(OrvregCheckTest, ChangedMetaPageIdsAreDamageAndTheOtherCopyIsNamedIntact) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  const std::string data = MachineFile("data.mdb");
  const std::string copy = CurrentCopy();
  const std::string name = CopyName();
  const std::string last = std::to_string(PublishedTxnid());
  struct Case {
    const char* what;
    bool in_copy;
    std::uint64_t (*change)(std::uint64_t);
    std::string says;  // the line about the two copies
  } const cases[] = {
      {"raised by 2", false, [](std::uint64_t id) { return id + 2; },
       "data.mdb: damaged; " + name + ": intact, holds transaction " + last +
           ", the last one published"},
      {"raised far", false, [](std::uint64_t id) { return id + (std::uint64_t{1} << 40); },
       "data.mdb: damaged; " + name + ": intact, holds transaction " + last +
           ", the last one published"},
      {"lowered", false, [](std::uint64_t id) { return id - 1; },
       "data.mdb: damaged; " + name + ": intact, holds transaction " + last +
           ", the last one published"},
      {"raised by 2", true, [](std::uint64_t id) { return id + 2; },
       name + ": damaged; data.mdb: intact, holds transaction " + last +
           ", the last commit; the next change to the hive publishes a new copy"},
      {"lowered", true, [](std::uint64_t id) { return id - 1; },
       name + ": damaged; data.mdb: intact, holds transaction " + last +
           ", the last commit; the next change to the hive publishes a new copy"},
  };
  for (const Case& c : cases) {
    const std::string& damaged = c.in_copy ? copy : data;
    SCOPED_TRACE(damaged + ": the older meta page's id " + c.what);
    std::string before = ReadFile(damaged);
    ASSERT_TRUE(ChangeOlderMetaId(damaged, c.change));
    ToolRun run = Orvreg("check --root HKLM");
    EXPECT_EQ(run.exit_code, 1) << run.out;
    std::size_t line = run.out.find(damaged + ": ");
    ASSERT_NE(line, std::string::npos) << run.out;
    std::size_t next = run.out.find('\n', line) + 1;
    EXPECT_NE(run.out.substr(line, next - line).find(": 1 damage"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.compare(next, 11, "  meta page"), 0) << run.out;
    EXPECT_NE(run.out.find("\nHKEY_LOCAL_MACHINE: " + c.says + "\n"), std::string::npos) << run.out;
    ASSERT_TRUE(WriteFile(damaged, before));
  }
}

// With the meta pages sound, the live file says which commit was its last, and the intact copy is
// held against it.
TEST_F(OrvregCheckTest, SaysHowNewTheIntactCopyIsOrNothingWhenBothAreDamaged) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  const std::string data = MachineFile("data.mdb");
  const std::string copy = CurrentCopy();
  const std::string name = CopyName();
  const std::string page = MachineFile("published");
  // The files as they were, then the live file one commit on: with the copy and published page of
  // before, it is ahead of its copy, as when a publication failed.
  const std::string before = ReadFile(data);
  const std::string copy_before = ReadFile(copy);
  const std::string page_before = ReadFile(page);
  const std::string published = std::to_string(PublishedTxnid());
  ASSERT_EQ(Orvreg("set 'HKLM\\Software\\Orvanta\\Probe' Later --type REG_SZ x").exit_code, 0);
  const std::string ahead = ReadFile(data);
  const std::string last = std::to_string(PublishedTxnid());
  struct Case {
    const char* what;
    const std::string* live;
    bool copy_damaged;
    std::string says;  // "": no line about the two copies
  } const cases[] = {
      {"the copy holds the last commit", &before, false,
       "data.mdb: damaged; " + name + ": intact, holds transaction " + published +
           ", the last commit"},
      {"the copy is one commit behind", &ahead, false,
       "data.mdb: damaged; " + name + ": intact, holds an older state (transaction " + published +
           " of " + last + ")"},
      {"both damaged", &before, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(data, *c.live));
    ASSERT_TRUE(WriteFile(copy, copy_before));
    ASSERT_TRUE(WriteFile(page, page_before));
    ASSERT_GT(ChangeText(data, "needle text"), 0);
    if (c.copy_damaged) {
      ASSERT_GT(ChangeText(copy, "needle text"), 0);
    }
    ToolRun run = Orvreg("check --root HKLM");
    EXPECT_EQ(run.exit_code, 1) << run.out;
    if (c.says.empty()) {
      EXPECT_EQ(run.out.find("intact"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.out.find("\nHKEY_LOCAL_MACHINE: " + c.says + "\n"), std::string::npos)
          << run.out;
    }
  }
}

TEST_F(OrvregCheckTest, RootChecksOnlyThatHive) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  ASSERT_GT(ChangeText(MachineFile("data.mdb"), "needle text"), 0);
  // The damage lies outside the chosen root, so this run must exit with 0 and not mention the
  // machine hive.
  ToolRun user = Orvreg("check --root HKCU");
  EXPECT_EQ(user.exit_code, 0) << user.out;
  EXPECT_EQ(user.out.find("HKEY_LOCAL_MACHINE"), std::string::npos) << user.out;
  ToolRun machine = Orvreg("check --root hkey_local_machine");
  EXPECT_EQ(machine.exit_code, 1);
  EXPECT_EQ(machine.out.find("HKEY_CURRENT_USER"), std::string::npos) << machine.out;
}

TEST_F(OrvregCheckTest, UsageErrorsExitWithTwo) {
  // In turn: no root after the option, an unknown root, a key below a root, a root without the
  // option, and an unknown option.
  for (const char* args : {"check --root", "check --root HKCR", "check --root 'HKLM\\Software'",
                           "check HKLM", "check --recursive"}) {
    ToolRun run = Orvreg(args);
    EXPECT_EQ(run.exit_code, 2) << args;
    EXPECT_NE(run.err, "") << args;
  }
}

TEST_F(OrvregCheckTest, ATruncatedDataFileIsDamaged) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  std::string bytes = ReadFile(MachineFile("data.mdb"));
  ASSERT_TRUE(WriteFile(MachineFile("data.mdb"), bytes.substr(0, bytes.size() / 2)));
  ToolRun run = Orvreg("check --root HKLM");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("it was cut short"), std::string::npos) << run.out;
}

// Names come from the file: shown with their control characters made visible, never raw.
TEST_F(OrvregCheckTest, NamesAreShownSafely) {
  // The compiler puts the raw bytes between the shell's single quotes: the key name begins with a
  // real escape character and the value name is a single bell.
  ASSERT_EQ(Orvreg("set 'HKLM\\Software\\\x1b[2J' '\a' --type REG_SZ 'needle text'").exit_code, 0);
  ASSERT_GT(ChangeText(MachineFile("data.mdb"), "needle text"), 0);
  ToolRun run = Orvreg("check --root HKLM");
  EXPECT_EQ(run.exit_code, 1);
  // A control character is shown as a caret and the character 0x40 above it: 0x1B as ^[ and 0x07
  // as ^G. The name's own "[" comes after that, hence "^[[2J".
  EXPECT_NE(run.out.find("HKEY_LOCAL_MACHINE\\Software\\^[[2J: value \"^G\": "), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.out.find('\a'), std::string::npos);
}

TEST_F(OrvregCheckTest, ASymbolicLinkIsRefusedNotFollowed) {
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  std::string elsewhere = FilePath("elsewhere.mdb");
  // The link leads to a sound hive, so following it would give a clean result; only the link
  // itself can be the reason for the refusal.
  ASSERT_EQ(rename(MachineFile("data.mdb").c_str(), elsewhere.c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), MachineFile("data.mdb").c_str()), 0);
  ToolRun run = Orvreg("check --root HKLM");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(MachineFile("data.mdb") + ": is a symbolic link"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find(MachineFile("data.mdb") + ": format"), std::string::npos) << run.out;
}

// A user who may not write the machine hive may still check it; the user hive of another user is
// not that user's to trust.
TEST_F(OrvregCheckTest, AnUnprivilegedUserChecksTheMachineHive) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_NO_FATAL_FAILURE(MakeStore());
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  std::string store = store_folder();
  std::string tool = ToolCopyIn(store);
  ASSERT_FALSE(tool.empty());
  auto check = [&](const char* root, const char* expected_text) {
    // Root is dropped in a child, so the test process keeps it. Codes 10 and 11 mark a failed drop
    // and a missing text, apart from the tool's own 0, 1 and 2.
    return RunInChild([&] {
      if (!DropRoot()) return 10;
      ToolRun run = RunOrvreg(store, std::string("check --root ") + root, tool);
      if ((run.out + run.err).find(expected_text) == std::string::npos) return 11;
      return run.exit_code;
    });
  };
  EXPECT_EQ(check("HKLM", ": clean\n"), 0);
  EXPECT_EQ(check("HKCU", (store + "/user").c_str()), 1);
}

TEST_F(OrvregCheckTest, HelpTellsOfTheCommand) {
  ToolRun help = Orvreg("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("  orvreg check [--root HKLM|HKCU]\n"), std::string::npos) << help.out;
  ToolRun own = Orvreg("check --help");
  EXPECT_EQ(own.exit_code, 0);
  EXPECT_NE(own.out.find("usage: orvreg check [--root HKLM|HKCU]\n"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::testing
