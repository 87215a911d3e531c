// The store across processes, users, crashes and damaged files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lmdb.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/store/engine/hive.h"
#include "tests/support/child_process.h"
#include "tests/support/sanitizers.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

// These tests set processes against one another over one store. The parent opens or writes a hive
// through the registry calls, a child from RunInChild or StartChild reads or changes the same
// keys, and the parent then checks what it sees. A child reports through its exit code, 0 for
// success and often a different number for each step that can fail, because an assertion failing
// in a forked child would not reach the parent's test result. Several tests let a child do the
// first write, so that the parent has not opened the hive yet.
class StoreProcessTest : public TempStoreTest {};

// The mask drops the file type bits and keeps the permissions with the set-id and sticky bits. A
// path that cannot be examined gives 0, which matches none of the modes expected below, so a
// missing file fails the check.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(StoreProcessTest, ChangeInOneProcessIsSeenByTheNextCallInAnother) {
  // The parent reads first, so its hive is open before the child changes it.
  std::wstring text;
  ASSERT_EQ(ReadText(HKEY_CURRENT_USER, L"Shared", L"Value", &text), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Shared", L"Value", L"parent"), ERROR_SUCCESS);
  HKEY key = nullptr;
  // This handle stays open across the child's change, so the listing at the end shows that an open
  // handle is not tied to the state of the store in which it was opened.
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Shared", &key), ERROR_SUCCESS);
  std::vector<std::wstring> names;
  // ERROR_NO_MORE_ITEMS is the good result of a listing: it ran to the end of the sub keys, here
  // none.
  ASSERT_EQ(ListSubKeys(key, &names), ERROR_NO_MORE_ITEMS);

  ASSERT_EQ(
      RunInChild([] {
        HKEY child = nullptr;
        if (CreateKey(HKEY_CURRENT_USER, L"Shared\\FromChild", &child) != ERROR_SUCCESS) return 1;
        RegCloseKey(child);
        return WriteText(HKEY_CURRENT_USER, L"Shared", L"Value", L"child") == ERROR_SUCCESS ? 0 : 2;
      }),
      0);

  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Shared", L"Value", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"child");
  EXPECT_EQ(ListSubKeys(key, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(names, std::vector<std::wstring>({L"FromChild"}));
  RegCloseKey(key);
}

TEST_F(StoreProcessTest, RepeatedLookupsFollowEveryChangeMadeElsewhere) {
  // The same open and query, again and again, as a settings getter makes them; between rounds
  // another process changes, removes and restores what they find.
  auto read = [](std::wstring* text) {
    // Opens the key by its path on each call, so no handle is carried from one round to the next.
    return ReadText(HKEY_CURRENT_USER, L"Polled", L"Value", text);
  };
  std::wstring text;
  for (int round = 0; round < 3; ++round) {
    // Absence is looked up twice, so that an answer of "not found" kept from the first call would
    // also have to give way to the child's write. In rounds 1 and 2 the key is missing because the
    // child at the end of the round before deleted it.
    ASSERT_EQ(read(&text), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(read(&text), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RunInChild([round] {
                return WriteText(HKEY_CURRENT_USER, L"Polled", L"Value", std::to_wstring(round));
              }),
              0);
    ASSERT_EQ(read(&text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::to_wstring(round));
    ASSERT_EQ(RunInChild([round] {
                // The text differs from the one just read, "x0" after "0" in round 0, so a stale
                // answer cannot pass for the new one.
                return WriteText(HKEY_CURRENT_USER, L"Polled", L"Value",
                                 L"x" + std::to_wstring(round));
              }),
              0);
    ASSERT_EQ(read(&text), ERROR_SUCCESS);
    EXPECT_EQ(text, L"x" + std::to_wstring(round));
    ASSERT_EQ(RunInChild([] {
                HKEY key = nullptr;
                // The empty path opens the root of the hive itself, with write access, because a
                // key is deleted through a handle to a key above it.
                if (OpenKey(HKEY_CURRENT_USER, L"", &key, KEY_READ | KEY_WRITE) != ERROR_SUCCESS)
                  return 1;
                LONG status = RegDeleteKeyW(key, L"Polled");
                RegCloseKey(key);
                return status == ERROR_SUCCESS ? 0 : 2;
              }),
              0);
  }
}

TEST_F(StoreProcessTest, ListingAKeyAgainThroughANewHandleShowsChangesMadeElsewhere) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Listed\\A", L"v", L"1"), ERROR_SUCCESS);
  auto list = [] {
    HKEY key = nullptr;
    std::vector<std::wstring> names;
    // A key that cannot be opened gives an empty list. Each list expected below has at least one
    // name, so a failed open fails the test.
    if (OpenKey(HKEY_CURRENT_USER, L"Listed", &key) != ERROR_SUCCESS) return names;
    ListSubKeys(key, &names);
    RegCloseKey(key);
    return names;
  };
  EXPECT_EQ(list(), std::vector<std::wstring>({L"A"}));
  // The same listing through another new handle, with no change between: it must match the first,
  // and leaves the process with an answer it could wrongly repeat after the child adds B.
  EXPECT_EQ(list(), std::vector<std::wstring>({L"A"}));
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_CURRENT_USER, L"Listed\\B", L"v", L"1"); }), 0);
  EXPECT_EQ(list(), std::vector<std::wstring>({L"A", L"B"}));
  ASSERT_EQ(RunInChild([] {
              HKEY key = nullptr;
              if (OpenKey(HKEY_CURRENT_USER, L"Listed", &key, KEY_READ | KEY_WRITE)) return 1;
              LONG status = RegDeleteKeyW(key, L"A");
              RegCloseKey(key);
              return status == ERROR_SUCCESS ? 0 : 2;
            }),
            0);
  EXPECT_EQ(list(), std::vector<std::wstring>({L"B"}));
}

TEST_F(StoreProcessTest, ForkedChildUsesTheHiveItInheritedAndLeavesTheParentsIntact) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"K", L"n", L"0"), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, L"K", &key), ERROR_SUCCESS);
  for (int round = 1; round <= 3; ++round) {
    // Each round forks from a parent that has already used the hive and the handle. In round 1 the
    // child expects "0" and writes "1", which the parent reads back; the child of round 2 then
    // expects "1". A child that damaged the parent's hive on its way out would show in the
    // parent's read or in the next round.
    ASSERT_EQ(RunInChild([key, round] {
                std::wstring text;
                if (ReadText(key, L"", L"n", &text) != ERROR_SUCCESS) return 1;
                if (text != std::to_wstring(round - 1)) return 2;
                // The inherited handle works in the child, as does a grandchild.
                if (SetText(key, L"n", std::to_wstring(round)) != ERROR_SUCCESS) return 3;
                // The grandchild's exit code becomes the child's own, so a failed read two forks
                // down arrives in the parent as 4.
                return RunInChild([key] {
                  std::wstring inner;
                  return ReadText(key, L"", L"n", &inner) == ERROR_SUCCESS ? 0 : 4;
                });
              }),
              0);
    std::wstring text;
    ASSERT_EQ(ReadText(key, L"", L"n", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::to_wstring(round));
  }
  RegCloseKey(key);
}

TEST_F(StoreProcessTest, EveryReportedWriteSurvivesKillOfTheWriter) {
  // The pipe carries the number of each write that the store reported as done. It outlives the
  // writer, so reports sent just before the kill can still be read.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t writer = StartChild([&] {
    close(report[0]);
    HKEY key = nullptr;
    if (CreateKey(HKEY_CURRENT_USER, L"Durable", &key) != ERROR_SUCCESS) return 1;
    for (std::uint32_t i = 0;; ++i) {
      std::wstring name = L"v" + std::to_wstring(i);
      // The length depends on the number, from 100 to 999 characters, so a value can be checked
      // without keeping a copy: number 950 has 100 + 50 = 150 characters.
      if (SetText(key, name.c_str(), std::wstring(100 + i % 900, L'x')) != ERROR_SUCCESS) return 2;
      // Sent after SetText has succeeded, never before, so each number in the pipe stands for a
      // write that must survive. A write cut off by the kill is not reported and is not checked.
      if (write(report[1], &i, sizeof i) != sizeof i) return 3;
    }
  });
  // The parent must give up its own copy of the write end. While it stays open, the loop that
  // drains the pipe after the kill would never meet the end of the data and would hang.
  close(report[1]);
  std::uint32_t last = 0;
  int reported = 0;
  while (reported < 150 && read(report[0], &last, sizeof last) == sizeof last) ++reported;
  // SIGKILL cannot be caught, so the writer gets no chance to clean up and may die in the middle
  // of a write.
  kill(writer, SIGKILL);
  // Takes in what the writer reported between the 150th number and its death. The last number read
  // is the highest one reported, and the check below runs up to and including it.
  std::uint32_t more;
  while (read(report[0], &more, sizeof more) == sizeof more) last = more;
  close(report[0]);
  // A child ended by a signal is reported as 128 plus the signal's number, so this also shows that
  // the writer did not stop earlier with one of its own codes.
  ASSERT_EQ(WaitForChild(writer), 128 + SIGKILL);
  ASSERT_GE(reported, 150);

  // This process has not opened the hive: it opens it afresh, as after a crash.
  HKEY key = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Durable", &key), ERROR_SUCCESS);
  for (std::uint32_t i = 0; i <= last; ++i) {
    std::wstring name = L"v" + std::to_wstring(i);
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(GetValue(key, name.c_str(), &type, &data), ERROR_SUCCESS) << "lost write " << i;
    EXPECT_EQ(data, TextBytes(std::wstring(100 + i % 900, L'x')));
  }
  // A new write shows that the dead writer left behind no lock that stops the next one.
  EXPECT_EQ(WriteText(key, L"", L"after", L"ok"), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(StoreProcessTest, MachineHiveIsReadableButNotWritableForOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  // Lets other users pass through the store's folder. Otherwise the child could be stopped there,
  // and the test would say nothing about the modes of the hive itself.
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Orvanta", L"Version", L"4.0"),
            ERROR_SUCCESS);
  EXPECT_EQ(ModeOf(machine_folder()), 0755u);
  // The database and its lock files belong to their owner alone. Of the files checked here, other
  // users can open just the two published ones below.
  for (const char* file : {"data.mdb", "lock.mdb", "writers.lock"}) {
    EXPECT_EQ(ModeOf(machine_folder() + "/" + file), 0600u) << file;
  }
  for (const char* file : {"published", "published.1.mdb"}) {
    EXPECT_EQ(ModeOf(machine_folder() + "/" + file), 0644u) << file;
  }
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Mine", L"v", L"1"), ERROR_SUCCESS);
  EXPECT_EQ(ModeOf(user_folder()), 0700u);
  EXPECT_EQ(ModeOf(user_folder() + "/data.mdb"), 0600u);

  int result = RunInChild([] {
    // Root is given up in the child, so the parent keeps it for the checks that follow.
    if (!DropRoot()) return 10;
    std::wstring text;
    if (ReadText(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Orvanta", L"Version", &text) !=
        ERROR_SUCCESS)
      return 11;
    if (text != L"4.0") return 12;
    HKEY key = nullptr;
    if (OpenKey(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Orvanta", &key, KEY_READ | KEY_WRITE) !=
        ERROR_ACCESS_DENIED)
      return 13;
    // The key exists, so this creates nothing, yet it is refused like the open for writing above
    // it. The next call tries a key that does not exist.
    if (CreateKey(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Orvanta", &key) != ERROR_ACCESS_DENIED)
      return 14;
    if (CreateKey(HKEY_LOCAL_MACHINE, L"Software\\New", &key) != ERROR_ACCESS_DENIED) return 15;
    if (SetText(HKEY_LOCAL_MACHINE, L"Root value", L"x") != ERROR_ACCESS_DENIED) return 16;
    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Orvanta") != ERROR_ACCESS_DENIED)
      return 17;
    // Another user's private hive is out of reach altogether.
    if (ReadText(HKEY_CURRENT_USER, L"Mine", L"v", &text) == ERROR_SUCCESS) return 18;
    return 0;
  });
  EXPECT_EQ(result, 0);
  // The parent looks again after the refused calls: the value is unchanged, the new key is absent
  // and the root value was not set, so no refusal came after part of the work was done.
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Orvanta", L"Version", &text),
            ERROR_SUCCESS);
  EXPECT_EQ(text, L"4.0");
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, L"Software\\New", &key), ERROR_FILE_NOT_FOUND);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, L"Root value", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(StoreProcessTest, MachineHiveStaysReadableWhenItsLockFileIsMadeAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  // Written by a child that has ended by the next step, so that the parent does not have the hive
  // open while its lock file is removed.
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, L"Software", L"v", L"1"); }), 0);
  // Removed while no process uses the hive, as LMDB allows (a restore may bring only data.mdb).
  ASSERT_EQ(unlink((machine_folder() + "/lock.mdb").c_str()), 0);
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, L"Software", L"v", L"2"); }), 0);
  EXPECT_EQ(ModeOf(machine_folder() + "/lock.mdb"), 0600u);
  // The value read must be the one written after the lock file was removed, so an unprivileged
  // reader that still got "1" would fail as well.
  EXPECT_EQ(RunInChild([] {
              if (!DropRoot()) return 10;
              std::wstring text;
              return ReadText(HKEY_LOCAL_MACHINE, L"Software", L"v", &text) == ERROR_SUCCESS &&
                             text == L"2"
                         ? 0
                         : 1;
            }),
            0);
}

TEST_F(StoreProcessTest, WriteToAHiveReplacedOnDiskIsRefusedNotLost) {
  // This write opens the hive in the parent. Its open files follow the folder when it is renamed,
  // while the path comes to lead to another hive.
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"K", L"v", L"old"), ERROR_SUCCESS);
  // The hive is moved aside (a restore would do the same) and another process makes a new one.
  ASSERT_EQ(rename(user_folder().c_str(), (store_folder() + "/moved").c_str()), 0);
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_CURRENT_USER, L"K", L"v", L"fresh"); }), 0);
  // Were it accepted, this write would go to the moved files, where nobody who opens the hive by
  // its path would find it. The caller must get an error instead of a success that means nothing.
  EXPECT_EQ(WriteText(HKEY_CURRENT_USER, L"K", L"v", L"mine"), ERROR_BADDB);
  EXPECT_NE(store::Hive::Of(store::Root::kUser).Problem().find("replaced"), std::string::npos);
  // A separate process finds the new hive as its maker left it, without the refused text.
  EXPECT_EQ(RunInChild([] {
              std::wstring text;
              return ReadText(HKEY_CURRENT_USER, L"K", L"v", &text) == ERROR_SUCCESS &&
                             text == L"fresh"
                         ? 0
                         : 1;
            }),
            0);
}

TEST_F(StoreProcessTest, MissingHiveReadsEmptyAndIsNotCreatedByReading) {
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, L"Software", &key), ERROR_FILE_NOT_FOUND);
  // The root key opens even though there is no hive on disk, and lists as empty. A key below it is
  // not found.
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, L"", &key), ERROR_SUCCESS);
  std::vector<std::wstring> names;
  EXPECT_EQ(ListSubKeys(key, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(names.empty());
  RegCloseKey(key);
  // A result other than 0 means that the folder does not exist: the calls above have not made it.
  EXPECT_NE(access(machine_folder().c_str(), F_OK), 0);

  // Made by another process after this one looked: seen at once.
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, L"Software", L"v", L"1"); }), 0);
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, L"Software", L"v", &text), ERROR_SUCCESS);
}

// Replaces what the file held. The stream is flushed and closed on return, so the bytes are in the
// file before the next call opens the hive.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST_F(StoreProcessTest, DamagedHiveFailsEveryCallWithoutCrashing) {
  struct Case {
    const char* what;
    std::string contents;
  } const cases[] = {
      {"garbage", std::string(64 * 1024, '\x5A')},
      {"truncated", std::string(100, '\0')},
      {"text", "this is not a hive\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each damaged file meets a new child, so a hive opened for one case is not used again for the
    // next. The parent itself does not open the machine hive.
    int result = RunInChild([&] {
      // The result is not checked, because from the second case on the folder is already there.
      mkdir(machine_folder().c_str(), 0755);
      WriteFile(machine_folder() + "/data.mdb", c.contents);
      HKEY key = nullptr;
      if (OpenKey(HKEY_LOCAL_MACHINE, L"Software", &key) != ERROR_BADDB) return 1;
      if (CreateKey(HKEY_LOCAL_MACHINE, L"Software", &key) != ERROR_BADDB) return 2;
      if (SetText(HKEY_LOCAL_MACHINE, L"v", L"x") != ERROR_BADDB) return 3;
      std::vector<std::wstring> names;
      if (ListSubKeys(HKEY_LOCAL_MACHINE, &names) != ERROR_BADDB) return 4;
      // The description of the problem has to mention "data" or "machine"; either is enough.
      if (store::Hive::Of(store::Root::kMachine).Problem().find("data") == std::string::npos &&
          store::Hive::Of(store::Root::kMachine).Problem().find("machine") == std::string::npos)
        return 5;
      // The other hive is unaffected.
      return WriteText(HKEY_CURRENT_USER, L"Fine", L"v", L"1") == ERROR_SUCCESS ? 0 : 6;
    });
    EXPECT_EQ(result, 0);
    std::string data = machine_folder() + "/data.mdb";
    unlink(data.c_str());
    unlink((machine_folder() + "/lock.mdb").c_str());
  }
}

TEST_F(StoreProcessTest, HiveOfAnUnknownFormatIsRefused) {
  // A child makes the hive, so that the parent opens it for the first time after the format record
  // has been changed.
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, L"Software", L"v", L"1"); }), 0);
  // Rewrite the format record with plain LMDB, as a later version of the library might.
  MDB_env* env = nullptr;
  ASSERT_EQ(mdb_env_create(&env), 0);
  ASSERT_EQ(mdb_env_open(env, machine_folder().c_str(), 0, 0644), 0);
  MDB_txn* txn = nullptr;
  MDB_dbi db;
  ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
  ASSERT_EQ(mdb_dbi_open(txn, nullptr, 0, &db), 0);
  std::uint32_t format = 99;
  // An MDB_val is a length followed by a pointer: 7 is the length of the key without its
  // terminating zero, and 4 is the size of the number.
  MDB_val k{7, const_cast<char*>("Mformat")}, v{4, &format};
  MDB_val old;
  ASSERT_EQ(mdb_get(txn, db, &k, &old), 0) << "the format record is where the reader looks";
  ASSERT_EQ(mdb_put(txn, db, &k, &v, 0), 0);
  ASSERT_EQ(mdb_txn_commit(txn), 0);
  // LMDB does not allow one process to have the same environment open twice, so this one is closed
  // before the library opens the hive below.
  mdb_env_close(env);

  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, L"Software", &key), ERROR_BADDB);
  EXPECT_NE(store::Hive::Of(store::Root::kMachine).Problem().find("format 99"), std::string::npos);
}

TEST_F(StoreProcessTest, HandleClosedByOneThreadWhileAnotherUsesItFailsCleanly) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Shared", L"v", L"1"), ERROR_SUCCESS);
  // Where the close falls among the other thread's calls is up to the scheduler, so the race is
  // run many times.
  for (int round = 0; round < 20; ++round) {
    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Shared", &key), ERROR_SUCCESS);
    std::atomic<bool> started{false};
    std::atomic<int> unexpected{0};
    std::thread user([&] {
      for (int i = 0; i < 2000; ++i) {
        wchar_t name[8];
        DWORD length = 8;
        LONG status = RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        started = true;
        // Both results are right: a call that gets hold of the key before the close succeeds, and
        // a later one finds the handle invalid.
        if (status != ERROR_SUCCESS && status != ERROR_INVALID_HANDLE) ++unexpected;
      }
    });
    while (!started) std::this_thread::yield();
    // The other thread has finished at least one call by now, so the handle was in use before it
    // is closed, most likely with calls still to come.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    user.join();
    EXPECT_EQ(unexpected.load(), 0);
  }
}

TEST_F(StoreProcessTest, ChildForkedWhileAnotherThreadListsCanStillList) {
  if (kAddressSanitizer) {
    // Its allocator takes no lock around fork, so a child forked while another thread allocates
    // can wait forever on a lock inside it, whatever the library does; glibc's malloc can not.
    GTEST_SKIP() << "AddressSanitizer's allocator is not safe across fork";
  }
  for (int i = 0; i < 50; ++i) {
    HKEY key = nullptr;
    // The writer thread below writes a value under K0, which exists already, so the number of sub
    // keys stays at 50 whenever a child is forked.
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, (L"K" + std::to_wstring(i)).c_str(), &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::atomic<bool> stop{false};
  // One thread lists and the other writes without pause, so a fork can come while either is inside
  // the library. The child has a copy of the forking thread alone, and a lock held by one of the
  // others would stay held in it.
  std::thread lister([&] {
    std::vector<std::wstring> names;
    while (!stop) ListSubKeys(HKEY_CURRENT_USER, &names);
  });
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) WriteText(HKEY_CURRENT_USER, L"K0", L"n", std::to_wstring(i));
  });
  for (int round = 0; round < 20; ++round) {
    int result = RunInChild([] {
      alarm(20);  // a child stuck on a lock that no thread of it will ever release ends here
      std::vector<std::wstring> names;
      return ListSubKeys(HKEY_CURRENT_USER, &names) == ERROR_NO_MORE_ITEMS && names.size() == 50
                 ? 0
                 : 1;
    });
    EXPECT_EQ(result, 0) << "round " << round;
  }
  stop = true;
  lister.join();
  writer.join();
}

TEST_F(StoreProcessTest, RunningOutOfMemoryInAWriteFailsItAndLeavesTheHiveUsable) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
  }
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Big", L"v", L"before"), ERROR_SUCCESS);
  int result = RunInChild([] {
    alarm(20);  // a write that kept the hive's writer lock would make the last write wait forever
    std::wstring text;
    // The hive and the handle are opened while memory is still plentiful, so that the write is the
    // step that meets the limit.
    if (ReadText(HKEY_CURRENT_USER, L"Big", L"v", &text) != ERROR_SUCCESS) return 1;  // opens it
    HKEY key = nullptr;
    if (OpenKey(HKEY_CURRENT_USER, L"Big", &key, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return 2;
    // Allocated before the limit is set, so the buffer counts as part of the present size and not
    // against the room left.
    Bytes big(256u << 20, 0x42);
    rlimit old_limit{};
    getrlimit(RLIMIT_AS, &old_limit);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit tight = old_limit;
    // The first number in statm is the size of the address space in pages. The limit is that size
    // plus 64 MiB, so a further copy of the 256 MiB value cannot fit.
    tight.rlim_cur =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0) return 3;
    LONG status = SetBytes(key, L"v", REG_BINARY, big);
    // Restored before any result is checked, so the steps that follow run with memory to spare.
    setrlimit(RLIMIT_AS, &old_limit);
    if (status != ERROR_NOT_ENOUGH_MEMORY) return 4;
    // The failed write must leave the old value in place, neither removed nor partly replaced.
    if (ReadText(HKEY_CURRENT_USER, L"Big", L"v", &text) != ERROR_SUCCESS || text != L"before")
      return 5;
    if (SetText(key, L"v", L"after") != ERROR_SUCCESS) return 6;
    RegCloseKey(key);
    return 0;
  });
  EXPECT_EQ(result, 0);
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Big", L"v", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"after");
}

TEST_F(StoreProcessTest, ThreadsReadAndWriteAtOnce) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Threads", L"seed", L"0"), ERROR_SUCCESS);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      // Each thread has a key of its own, T0 to T7, so what it reads back must be exactly what it
      // wrote last, whatever the others do. The listing of their common parent is where they meet.
      std::wstring path = L"Threads\\T" + std::to_wstring(t);
      for (int i = 0; i < 20; ++i) {
        if (WriteText(HKEY_CURRENT_USER, path.c_str(), L"i", std::to_wstring(i)) != ERROR_SUCCESS)
          ++failures;
        std::wstring text;
        if (ReadText(HKEY_CURRENT_USER, path.c_str(), L"i", &text) != ERROR_SUCCESS ||
            text != std::to_wstring(i))
          ++failures;
        HKEY key = nullptr;
        std::vector<std::wstring> names;
        if (OpenKey(HKEY_CURRENT_USER, L"Threads", &key) != ERROR_SUCCESS) ++failures;
        // Only the status is checked. The names depend on how many of the other threads have made
        // their keys by now.
        if (ListSubKeys(key, &names) != ERROR_NO_MORE_ITEMS) ++failures;
        RegCloseKey(key);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// Every thread that has read keeps no reader slot of its own: a program with more threads than
// the hive's reader table holds, all alive at once, reads as well as one with a few.
TEST_F(StoreProcessTest, MoreThreadsThanTheReaderTableHoldsAllRead) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Many", L"v", L"1"), ERROR_SUCCESS);
  // Returns the number of reads that failed. Each thread counts itself as done after its read and
  // then stays alive until all have read, so slots kept by threads would add up to the full count.
  // The threads use this function's locals by reference, which holds because they are joined
  // before it returns.
  auto read_in_threads = [](int count) {
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
      threads.emplace_back([&] {
        std::wstring text;
        if (ReadText(HKEY_CURRENT_USER, L"Many", L"v", &text) != ERROR_SUCCESS || text != L"1") {
          ++failures;
        }
        ++done;
        while (done.load() < count) std::this_thread::yield();  // every thread alive at once
      });
    }
    for (std::thread& thread : threads) thread.join();
    return failures.load();
  };
  EXPECT_EQ(read_in_threads(4500), 0);
  // And two processes with more than half the table each.
  pid_t other = StartChild([&] { return read_in_threads(2500) == 0 ? 0 : 1; });
  // Runs beside the child's 2500 threads, so the two processes together can have 5000 readers
  // alive. The child was forked after the first batch had been joined, when none of those threads
  // was left.
  EXPECT_EQ(read_in_threads(2500), 0);
  EXPECT_EQ(WaitForChild(other), 0);
}

// A process that starts while another holds a long write transaction (an import, say) reads at
// once: opening a hive takes no writer lock.
TEST_F(StoreProcessTest, FirstReadDoesNotWaitForAWriter) {
  // Written by a child, so that neither the parent nor the reader forked from it below starts with
  // the hive already open.
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_CURRENT_USER, L"K", L"v", L"1") ? 1 : 0; }), 0);
  // Two pipes fix the order: a byte in the first says that the writer holds its locks, and a byte
  // in the second tells it to let them go.
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  std::string folder = user_folder();
  // The writer's locks, taken as the store's writers take them: LMDB's, then the data file's.
  pid_t writer = StartChild([&] {
    MDB_env* env = nullptr;
    MDB_txn* txn = nullptr;
    if (mdb_env_create(&env) || mdb_env_open(env, folder.c_str(), 0, 0600) ||
        mdb_txn_begin(env, nullptr, 0, &txn)) {
      return 1;
    }
    int data = open((folder + "/data.mdb").c_str(), O_RDONLY | O_CLOEXEC);
    if (data < 0 || flock(data, LOCK_EX) != 0) return 2;
    char byte = 1;
    // Blocks here with both locks held until the parent has seen the reader finish.
    if (write(held[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) return 3;
    mdb_txn_abort(txn);
    mdb_env_close(env);
    return 0;
  });
  char byte = 0;
  // Waits for the writer's byte, so the reader below cannot start before the locks are taken.
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  EXPECT_EQ(RunInChild([] {
              alarm(20);  // a read that waited for the writer would end here, in SIGALRM
              std::wstring text;
              return ReadText(HKEY_CURRENT_USER, L"K", L"v", &text) == ERROR_SUCCESS &&
                             text == L"1"
                         ? 0
                         : 1;
            }),
            0);
  // Sent after the reader has ended, so the whole of its first read, opening included, took place
  // under the writer's locks.
  ASSERT_EQ(write(done[1], &byte, 1), 1);
  EXPECT_EQ(WaitForChild(writer), 0);
  for (int fd : {held[0], held[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace orvanta::testing
