// Hive files that another user prepared or could write, and the machine hive's readers who may
// not write it: nothing such a user can write is read by anyone who trusts the hive.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/store/engine/hive.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr const wchar_t kKey[] = L"Software\\Kelvane\\Orvanta";

class StoreTrustTest : public TempStoreTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
    ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  }
};

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

std::string Problem(store::Root root) { return store::Hive::Of(root).Problem(); }

// Runs `body` in a child that points the store at `folder`, so that each case has a store of its
// own; returns the child's result.
int InStore(const std::string& folder, const std::function<int()>& body) {
  return RunInChild([&] {
    setenv("ORVANTA_REGISTRY", folder.c_str(), 1);
    return body();
  });
}

// The attack that rolled settings back: an unprivileged user wrote the lock file that root's
// readers and writers trust. Now no file of the hive is writable by such a user, nor the folder,
// and the user still reads every change by its next call.
TEST_F(StoreTrustTest, UserWhoMayNotWriteTheMachineHiveCanWriteNothingInItAndSeesEveryChange) {
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, kKey, L"b", L"one"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, kKey, L"b", L"two"), ERROR_SUCCESS);
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  std::string folder = machine_folder();
  pid_t child = StartChild([&] {
    if (!DropRoot()) return 10;
    for (const std::string& name : FilesIn(folder)) {
      int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
      if (fd >= 0 || errno != EACCES) return 11;
    }
    if (open((folder + "/planted").c_str(), O_CREAT | O_WRONLY, 0644) >= 0) return 12;
    std::wstring text;
    if (ReadText(HKEY_LOCAL_MACHINE, kKey, L"b", &text) != ERROR_SUCCESS || text != L"two") {
      return 13;
    }
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) return 14;
    if (ReadText(HKEY_LOCAL_MACHINE, kKey, L"b", &text) != ERROR_SUCCESS || text != L"three") {
      return 15;
    }
    HKEY key = nullptr;
    if (OpenKey(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Gone", &key) != ERROR_FILE_NOT_FOUND) {
      return 16;
    }
    return 0;
  });
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, kKey, L"b", L"three"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Gone", L"v", L"1"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Gone"), ERROR_SUCCESS);
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  EXPECT_EQ(WaitForChild(child), 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
  EXPECT_EQ(ModeOf(folder), 0755u);
  for (const std::string& name : FilesIn(folder)) {
    bool published = name.rfind("published", 0) == 0;
    EXPECT_EQ(ModeOf(folder + "/" + name), published ? 0644u : 0600u) << name;
  }
}

// Folders and files that are symbolic links, belong to another user or may be written by others
// are refused, and nothing is written through them.
TEST_F(StoreTrustTest, UntrustedFoldersAndFilesAreRefusedAndLeftAsTheyAre) {
  struct Case {
    const char* what;
    bool machine;  // else the user hive
    std::function<void(const std::string& hive)> spoil;
    const char* says;
  };
  const std::string secret = store_folder() + "/secret";
  const Case cases[] = {
      {"hive folder a symbolic link", true,
       [](const std::string& hive) {
         ASSERT_EQ(rename(hive.c_str(), (hive + ".real").c_str()), 0);
         ASSERT_EQ(symlink((hive + ".real").c_str(), hive.c_str()), 0);
       },
       "symbolic link"},
      {"data file a symbolic link", true,
       [](const std::string& hive) {
         ASSERT_EQ(rename((hive + "/data.mdb").c_str(), (hive + "/real.mdb").c_str()), 0);
         ASSERT_EQ(symlink("real.mdb", (hive + "/data.mdb").c_str()), 0);
       },
       "symbolic link"},
      {"lock file a symbolic link to another file", false,
       [&](const std::string& hive) {
         ASSERT_EQ(unlink((hive + "/lock.mdb").c_str()), 0);
         ASSERT_EQ(symlink(secret.c_str(), (hive + "/lock.mdb").c_str()), 0);
       },
       "symbolic link"},
      {"machine folder of another user", true,
       [](const std::string& hive) { ASSERT_EQ(chown(hive.c_str(), kNobody, kNobody), 0); },
       "owned by another user"},
      {"user folder of another user", false,
       [](const std::string& hive) { ASSERT_EQ(chown(hive.c_str(), kNobody, kNobody), 0); },
       "owned by another user"},
      {"folder that others may write", true,
       [](const std::string& hive) { ASSERT_EQ(chmod(hive.c_str(), 0777), 0); },
       "writable by other users"},
      {"data file of another user", true,
       [](const std::string& hive) {
         ASSERT_EQ(chown((hive + "/data.mdb").c_str(), kNobody, kNobody), 0);
       },
       "owned by another user"},
      {"data file that others may write", false,
       [](const std::string& hive) { ASSERT_EQ(chmod((hive + "/data.mdb").c_str(), 0606), 0); },
       "writable by other users"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(secret, std::ios::trunc);
      out << "root's own";
    }
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    std::string store = store_folder() + "/case" + std::to_string(index++);
    ASSERT_EQ(mkdir(store.c_str(), 0755), 0);
    HKEY root = c.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    store::Root which = c.machine ? store::Root::kMachine : store::Root::kUser;
    ASSERT_EQ(InStore(store, [&] { return WriteText(root, kKey, L"v", L"1") ? 1 : 0; }), 0);
    std::string hive = store + (c.machine ? "/machine" : "/user");
    c.spoil(hive);
    EXPECT_EQ(InStore(store,
                      [&] {
                        std::wstring text;
                        if (ReadText(root, kKey, L"v", &text) != ERROR_ACCESS_DENIED) return 1;
                        if (Problem(which).find(c.says) == std::string::npos) return 2;
                        if (WriteText(root, kKey, L"v", L"2") != ERROR_ACCESS_DENIED) return 3;
                        return 0;
                      }),
              0);
    EXPECT_EQ(ModeOf(secret), 0600u);
    std::ifstream in(secret);
    std::string contents;
    std::getline(in, contents);
    EXPECT_EQ(contents, "root's own");
  }
}

// An installer narrows the machine hive's writers to a group by giving it the folder: members
// write it (here the unprivileged user, whose group it is), files stay theirs, and root trusts
// what they wrote.
TEST_F(StoreTrustTest, MembersOfTheInstallersGroupWriteTheMachineHive) {
  ASSERT_EQ(mkdir(machine_folder().c_str(), 0775), 0);
  ASSERT_EQ(chown(machine_folder().c_str(), 0, kNobody), 0);
  ASSERT_EQ(chmod(machine_folder().c_str(), 0775), 0);
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, kKey, L"v", L"1") ? 1 : 0; }),
            0);
  EXPECT_EQ(ModeOf(machine_folder() + "/data.mdb"), 0660u);
  EXPECT_EQ(ModeOf(machine_folder() + "/writers.lock"), 0660u);
  // Every writer of the group rewrites the copies in place.
  EXPECT_EQ(ModeOf(machine_folder() + "/published"), 0664u);
  EXPECT_EQ(ModeOf(machine_folder() + "/published.1.mdb"), 0664u);
  EXPECT_EQ(RunInChild([] {
              if (!DropRoot()) return 10;
              return WriteText(HKEY_LOCAL_MACHINE, kKey, L"v", L"2") ? 1 : 0;
            }),
            0);
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kKey, L"v", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"2");
}

// A writer whose lock file was replaced while it ran (removed, and made anew by another process)
// holds another writer lock than the processes that opened the hive since: it is refused rather
// than write beside them, and every write that was acknowledged stays.
TEST_F(StoreTrustTest, WriterWhoseLockFileWasReplacedIsRefusedAndNothingIsLost) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, kKey, L"k", L"1"), ERROR_SUCCESS);
  ASSERT_EQ(unlink((user_folder() + "/lock.mdb").c_str()), 0);
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_CURRENT_USER, kKey, L"k", L"2") ? 1 : 0; }), 0);
  EXPECT_EQ(WriteText(HKEY_CURRENT_USER, kKey, L"k", L"3"), ERROR_BADDB);
  EXPECT_NE(Problem(store::Root::kUser).find("restart"), std::string::npos);
  EXPECT_EQ(RunInChild([] {
              std::wstring text;
              return ReadText(HKEY_CURRENT_USER, kKey, L"k", &text) == ERROR_SUCCESS &&
                             text == L"2"
                         ? 0
                         : 1;
            }),
            0);
}

// A lock file left writable for everyone by an earlier version is replaced by its writer: a user
// may still hold the old one open, and that one is read by nobody any more.
TEST_F(StoreTrustTest, LockFileThatEveryoneMayWriteIsReplaced) {
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, kKey, L"v", L"1") ? 1 : 0; }),
            0);
  std::string lock = machine_folder() + "/lock.mdb";
  ASSERT_EQ(chmod(lock.c_str(), 0666), 0);
  struct stat before;
  ASSERT_EQ(stat(lock.c_str(), &before), 0);
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, kKey, L"v", L"2") ? 1 : 0; }),
            0);
  struct stat after;
  ASSERT_EQ(stat(lock.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
}

// A writer killed while making the published page leaves it short; the next writer completes it
// rather than find the hive damaged, and readers see the next change.
TEST_F(StoreTrustTest, PublishedPageLeftShortIsCompletedByTheNextWriter) {
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, kKey, L"v", L"1") ? 1 : 0; }),
            0);
  ASSERT_EQ(truncate((machine_folder() + "/published").c_str(), 0), 0);
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_LOCAL_MACHINE, kKey, L"v", L"2") ? 1 : 0; }),
            0);
  EXPECT_EQ(RunInChild([] {
              if (!DropRoot()) return 10;
              std::wstring text;
              return ReadText(HKEY_LOCAL_MACHINE, kKey, L"v", &text) == ERROR_SUCCESS &&
                             text == L"2"
                         ? 0
                         : 1;
            }),
            0);
}

// LMDB maps the lock file and writes through the map: on a full file system an unallocated page
// of it would end the process with SIGBUS. The store allocates it first and says the disk is full.
TEST_F(StoreTrustTest, FullFileSystemAtAHivesFirstUseIsAnErrorNotASignal) {
  std::string disk = store_folder() + "/disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  if (mount("orvanta-test", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  std::string filler = disk + "/filler";
  int fd = open(filler.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  std::vector<char> block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    EXPECT_EQ(InStore(disk, [&] { return static_cast<int>(WriteText(root, kKey, L"v", L"1")); }),
              static_cast<int>(ERROR_DISK_FULL));
  }
  ASSERT_EQ(unlink(filler.c_str()), 0);
  EXPECT_EQ(InStore(disk,
                    [] {
                      std::wstring text;
                      if (WriteText(HKEY_LOCAL_MACHINE, kKey, L"v", L"1")) return 1;
                      return ReadText(HKEY_LOCAL_MACHINE, kKey, L"v", &text) == ERROR_SUCCESS &&
                                     text == L"1"
                                 ? 0
                                 : 2;
                    }),
            0);
}

}  // namespace
}  // namespace orvanta::testing
