// The locks that a hive's writers wait on: nobody who may not write the hive can hold them, and a
// lock file made anew under a running writer never loses what that writer acknowledged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lmdb.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/published_copies.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

constexpr const wchar_t kKey[] = L"Software\\Kelvane\\Orvanta";
// A call that waited on a lock held by the attacker ends the child here, in SIGALRM.
constexpr unsigned kPromptly = 20;

class WriterLocksTest : public TempStoreTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
    ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  }
};

// Writes and reads a hive in a new process of root, which must not wait for anyone.
int RootWritesAndReads(const std::wstring& text, HKEY root = HKEY_LOCAL_MACHINE) {
  return RunInChild([&] {
    alarm(kPromptly);
    if (WriteText(root, kKey, L"v", text) != ERROR_SUCCESS) return 1;
    return RunInChild([&] {
      alarm(kPromptly);
      std::wstring read;
      if (ReadText(root, kKey, L"v", &read) != ERROR_SUCCESS) return 2;
      return read == text ? 0 : 3;
    });
  });
}

// An unprivileged user locks what an earlier version (or an owner's chmod) left readable by
// everyone: a hive's data file and lock file 0644, and no writers.lock. The user keeps the locks
// while root goes on: root's writers and readers neither wait nor fail, the user's locks end up on
// files nobody uses, and the live files are the writers' alone again.
TEST_F(WriterLocksTest, LocksOfAUserWhoMayNotWriteTheHiveStopNobody) {
  struct Attack {
    const char* what;
    HKEY root;
    const char* file;
    std::function<bool(int fd)> lock;
  };
  const Attack attacks[] = {
      {"a shared flock on the data file", HKEY_LOCAL_MACHINE, "data.mdb",
       [](int fd) { return flock(fd, LOCK_SH) == 0; }},
      {"a shared flock on the lock file", HKEY_LOCAL_MACHINE, "lock.mdb",
       [](int fd) { return flock(fd, LOCK_SH) == 0; }},
      {"a shared flock on the user hive's data file", HKEY_CURRENT_USER, "data.mdb",
       [](int fd) { return flock(fd, LOCK_SH) == 0; }},
      {"fcntl read locks over every byte of the lock file", HKEY_LOCAL_MACHINE, "lock.mdb",
       [](int fd) {
         struct flock range {};
         range.l_type = F_RDLCK;
         range.l_whence = SEEK_SET;
         range.l_start = 0;
         range.l_len = 4194304;
         return fcntl(fd, F_SETLK, &range) == 0;
       }},
  };
  int index = 0;
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.what);
    std::string store = store_folder() + "/case" + std::to_string(index++);
    ASSERT_EQ(mkdir(store.c_str(), 0755), 0);
    setenv("ORVANTA_REGISTRY", store.c_str(), 1);
    ASSERT_EQ(RootWritesAndReads(L"before", attack.root), 0);
    bool machine = attack.root == HKEY_LOCAL_MACHINE;
    std::string hive = store + (machine ? "/machine" : "/user");
    ASSERT_EQ(chmod(hive.c_str(), 0755), 0);
    ASSERT_EQ(chmod((hive + "/data.mdb").c_str(), 0644), 0);
    ASSERT_EQ(chmod((hive + "/lock.mdb").c_str(), 0644), 0);
    unlink((hive + "/writers.lock").c_str());  // an earlier version made none

    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    std::string path = hive + "/" + attack.file;
    pid_t attacker = StartChild([&] {
      close(done[1]);
      if (!DropRoot()) return 10;
      int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0 || !attack.lock(fd)) return 11;
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) return 12;
      return read(done[0], &byte, 1) == 0 ? 0 : 13;  // holds the locks until the test is done
    });
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(RootWritesAndReads(L"during", attack.root), 0);
    EXPECT_EQ(RootWritesAndReads(L"again", attack.root), 0);
    close(done[1]);
    EXPECT_EQ(WaitForChild(attacker), 0);
    close(ready[0]);
    struct stat folder;
    ASSERT_EQ(stat(hive.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, machine ? 0755u : 0700u);
    for (const char* file : {"data.mdb", "lock.mdb", "writers.lock"}) {
      struct stat info;
      ASSERT_EQ(stat((hive + "/" + file).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0600u) << file;
    }
  }
}

// A writer keeps writing while its lock file is removed and another process makes a new one and
// writes. The first writer is refused from then on; everything it was told was written stays.
// Each trial stops the first writer at another point of its transaction.
TEST_F(WriterLocksTest, ALockFileMadeAnewUnderARunningWriterLosesNoAcknowledgedWrite) {
  constexpr int kTrials = 120;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string store = store_folder() + "/trial" + std::to_string(trial);
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
    setenv("ORVANTA_REGISTRY", store.c_str(), 1);
    ASSERT_EQ(RunInChild([] { return static_cast<int>(WriteText(HKEY_CURRENT_USER, kKey, L"v",
                                                                L"0")); }),
              0);
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    pid_t writer = StartChild([&] {
      close(acks[0]);
      const std::wstring bulk(64 * 1024, L'x');
      for (std::uint32_t i = 0; i < 100000; ++i) {
        std::wstring name = L"acknowledged " + std::to_wstring(i);
        // Large, so that the commit takes a while.
        if (WriteText(HKEY_CURRENT_USER, kKey, name.c_str(), bulk) != ERROR_SUCCESS) return 0;
        if (write(acks[1], &i, sizeof i) != sizeof i) return 1;
      }
      return 2;
    });
    close(acks[1]);
    std::uint32_t last = 0;
    for (int i = 0; i <= trial % 5; ++i) ASSERT_EQ(read(acks[0], &last, sizeof last), 4);
    usleep(static_cast<useconds_t>(trial * 37 % 900));
    // Removed by the process that then opens the hive, so that it opens within the first
    // writer's transaction.
    std::string lock = store + "/user/lock.mdb";
    EXPECT_EQ(RunInChild([&] {
                if (unlink(lock.c_str()) != 0) return 100;
                return static_cast<int>(WriteText(HKEY_CURRENT_USER, kKey, L"other", L"1"));
              }),
              0);
    std::uint32_t acked = 0;
    while (read(acks[0], &acked, sizeof acked) == sizeof acked) last = acked;
    close(acks[0]);
    ASSERT_EQ(WaitForChild(writer), 0);
    EXPECT_EQ(RunInChild([&] {
                for (std::uint32_t i = 0; i <= last; ++i) {
                  std::wstring name = L"acknowledged " + std::to_wstring(i);
                  std::wstring text;
                  if (ReadText(HKEY_CURRENT_USER, kKey, name.c_str(), &text) != ERROR_SUCCESS) {
                    return 1;
                  }
                }
                std::wstring text;
                return ReadText(HKEY_CURRENT_USER, kKey, L"other", &text) == ERROR_SUCCESS ? 0
                                                                                           : 2;
              }),
              0)
        << "acknowledged up to " << last;
  }
}

// Commits one record to the hive in `folder` through LMDB without its lock file, as a writer that
// shared no lock file with the others would; true when it did.
bool CommitWithoutTheLockFile(const std::string& folder, const std::string& name) {
  return RunInChild([&] {
           MDB_env* env = nullptr;
           MDB_txn* txn = nullptr;
           MDB_dbi db = 0;
           if (mdb_env_create(&env) || mdb_env_open(env, folder.c_str(), MDB_NOLOCK, 0600) ||
               mdb_txn_begin(env, nullptr, 0, &txn) || mdb_dbi_open(txn, nullptr, 0, &db)) {
             return 1;
           }
           MDB_val key{name.size(), const_cast<char*>(name.data())};
           MDB_val data{1, const_cast<char*>("x")};
           if (mdb_put(txn, db, &key, &data, 0) || mdb_txn_commit(txn)) return 2;
           mdb_env_close(env);
           return 0;
         }) == 0;
}

bool HasRecord(const std::string& folder, const std::string& name) {
  return RunInChild([&] {
           MDB_env* env = nullptr;
           MDB_txn* txn = nullptr;
           MDB_dbi db = 0;
           MDB_val key{name.size(), const_cast<char*>(name.data())};
           MDB_val data;
           if (mdb_env_create(&env) || mdb_env_open(env, folder.c_str(), MDB_NOLOCK | MDB_RDONLY,
                                                    0600) ||
               mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) || mdb_dbi_open(txn, nullptr, 0, &db)) {
             return 1;
           }
           return mdb_get(txn, db, &key, &data) == 0 ? 0 : 2;
         }) == 0;
}

// A process whose lock file is behind the data file (another writer committed without it) would
// build its next commit on the state before that one, overwriting it: its writes are refused.
TEST_F(WriterLocksTest, AWriterWhoseLockFileIsBehindTheDataFileIsRefused) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, kKey, L"v", L"1"), ERROR_SUCCESS);
  ASSERT_TRUE(CommitWithoutTheLockFile(user_folder(), "~written beside"));
  EXPECT_EQ(WriteText(HKEY_CURRENT_USER, kKey, L"v", L"2"), ERROR_BADDB);
  EXPECT_TRUE(HasRecord(user_folder(), "~written beside"));
}

// A member of the writers' group puts a FIFO in place of a file that the hive's readers open:
// they are refused at once rather than wait in open() for ever.
TEST_F(WriterLocksTest, AFifoInPlaceOfAPublishedFileIsRefusedAtOnce) {
  for (bool page : {true, false}) {
    const char* file = page ? "published" : "copy";
    SCOPED_TRACE(file);
    std::string store = store_folder() + "/" + file;
    ASSERT_EQ(mkdir(store.c_str(), 0755), 0);
    setenv("ORVANTA_REGISTRY", store.c_str(), 1);
    ASSERT_EQ(RootWritesAndReads(L"1"), 0);
    std::string path = page ? store + "/machine/published" : CurrentCopyPath(store + "/machine");
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(RunInChild([] {
                if (!DropRoot()) return 10;
                alarm(kPromptly);
                std::wstring text;
                LONG status = ReadText(HKEY_LOCAL_MACHINE, kKey, L"v", &text);
                return status == ERROR_SUCCESS ? 1 : 0;
              }),
              0);
  }
}

}  // namespace
}  // namespace orvanta::testing
