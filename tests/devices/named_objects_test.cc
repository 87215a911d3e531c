// The named mutex and markers that the arbitration stands on.
#include "platform/named/named_objects.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "tests/devices/participant.h"
#include "tests/support/child_process.h"

namespace orvanta::named {
namespace {

using namespace std::chrono_literals;
using orvanta::testing::PrivateRuntimeFolder;

constexpr wchar_t kName[] = L"3e4c2a10-named-objects-test";

// Asks for a manual-reset, unsignalled event, the one combination that UnsupportedKindsAreRefused
// does not list as refused.
HANDLE NewMarker(const wchar_t* name = kName) { return CreateEventW(nullptr, 1, 0, name); }

// GoogleTest builds a new fixture for each test, so tests can reuse the same object names without
// meeting each other's lock files.
class NamedObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  PrivateRuntimeFolder folder_;
};

TEST_F(NamedObjectsTest, MarkerExistsWhileAnyHandleHoldsItIncludingThisProcesss) {
  HANDLE first = NewMarker();
  ASSERT_NE(first, nullptr);
  // Creating and opening both return a valid handle, so the last error is the only sign of which
  // one happened. It has to be read before another call replaces it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = NewMarker();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  // Either handle keeps it; with both closed it is gone and the next one creates it.
  EXPECT_EQ(CloseHandle(first), 1);
  // `first` is closed but `second` is still open, so this call joins the existing marker instead
  // of creating one.
  HANDLE third = NewMarker();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(CloseHandle(second), 1);
  EXPECT_EQ(CloseHandle(third), 1);
  HANDLE fourth = NewMarker();
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(fourth), 1);

  // Names are separate objects.
  HANDLE other = NewMarker(L"another-marker");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(other), 1);
}

// The child makes the marker and never closes it, so its disappearance after SIGKILL shows that
// the marker's life is tied to the process and needs no cleanup code to run.
TEST_F(NamedObjectsTest, MarkerOfAKilledProcessIsGone) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = orvanta::testing::StartChild([&] {
    HANDLE marker = NewMarker();
    char created = marker != nullptr && GetLastError() == ERROR_SUCCESS ? '1' : '0';
    // The byte is sent only after the marker call, and the parent blocks on reading it. Without
    // this handshake the parent could ask first and create the marker itself.
    if (write(ready[1], &created, 1) != 1) return 1;
    pause();
    return 0;
  });
  ASSERT_GT(holder, 0);
  char created = 0;
  ASSERT_EQ(read(ready[0], &created, 1), 1);
  EXPECT_EQ(created, '1');

  HANDLE seen = NewMarker();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // This handle must be closed before the kill, or the test's own hold would keep the marker alive
  // and the last check would see ERROR_ALREADY_EXISTS.
  EXPECT_EQ(CloseHandle(seen), 1);

  kill(holder, SIGKILL);
  // kill only sends the signal; waiting for the child makes sure it has ended before the marker is
  // looked for again.
  EXPECT_EQ(orvanta::testing::WaitForChild(holder), 128 + SIGKILL);
  HANDLE after = NewMarker();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(after), 1);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(NamedObjectsTest, BadNamesAreRefused) {
  // One character over the limit: 256 is refused here, and the 255 characters of `longest` below
  // are accepted.
  const std::wstring too_long(256, L'a');
  // The cast gives the list's null entry the same type as the others; a bare nullptr would keep
  // the element type from being deduced.
  for (const wchar_t* name :
       {static_cast<const wchar_t*>(nullptr), L"", L".", L"..", L".hidden", L"a/b", L"Local\\name",
        L"with space", L"caf\u00e9", L"tab\there", too_long.c_str()}) {
    // Building a std::wstring from a null pointer is undefined, so the null case gets a text of
    // its own.
    SCOPED_TRACE(name == nullptr ? std::wstring(L"(null)") : std::wstring(name));
    EXPECT_EQ(NewMarker(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(CreateMutexW(nullptr, 0, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
  const std::wstring longest(255, L'a');
  HANDLE marker = NewMarker(longest.c_str());
  EXPECT_NE(marker, nullptr);
  CloseHandle(marker);
}

TEST_F(NamedObjectsTest, UnsupportedKindsAreRefused) {
  EXPECT_EQ(CreateEventW(nullptr, 0, 0, kName), nullptr);  // auto-reset
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(CreateEventW(nullptr, 1, 1, kName), nullptr);  // signalled
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(CreateMutexW(nullptr, 1, kName), nullptr);  // owned from the start
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// A marker handle is refused by the mutex calls yet still closes normally afterwards. A real mutex
// then shows which calls depend on ownership.
TEST_F(NamedObjectsTest, MutexCallsOnTheWrongHandleFail) {
  HANDLE marker = NewMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(WaitForSingleObject(marker, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ReleaseMutex(marker), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
  EXPECT_EQ(CloseHandle(nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CloseHandle(marker), 1);

  HANDLE mutex = CreateMutexW(nullptr, 0, L"mutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(ReleaseMutex(mutex), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  // The mutex is free at this point, so the failure comes from the finite timeout and not from
  // contention.
  EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_FAILED);  // only an endless wait is offered
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ReleaseMutex(mutex), 1);
  // One wait pays for one release; the second finds the mutex no longer owned.
  EXPECT_EQ(ReleaseMutex(mutex), 0);
  EXPECT_EQ(CloseHandle(mutex), 1);
}

// Two handles to one name must exclude each other even inside one process, so a lock that merely
// keeps other processes out would not pass.
TEST_F(NamedObjectsTest, MutexExcludesAnotherHandleOfTheSameProcess) {
  HANDLE first = CreateMutexW(nullptr, 0, L"mutex");
  HANDLE second = CreateMutexW(nullptr, 0, L"mutex");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
  std::atomic<bool> first_owns{true};
  std::atomic<bool> second_owned_too_early{false};
  std::thread waiter([&] {
    if (WaitForSingleObject(second, INFINITE) != WAIT_OBJECT_0) return;
    // Records whether the first handle still counted as owner at the moment this wait succeeded.
    second_owned_too_early = first_owns.load();
    ReleaseMutex(second);
  });
  // Gives the waiter time to reach its wait. If it starts late, the test may miss a premature
  // entry but cannot fail wrongly.
  std::this_thread::sleep_for(50ms);
  // Cleared before the release, because the waiter may run the instant the mutex is free and would
  // otherwise read true after a proper handover.
  first_owns = false;
  EXPECT_EQ(ReleaseMutex(first), 1);
  waiter.join();
  EXPECT_FALSE(second_owned_too_early);
  EXPECT_EQ(CloseHandle(first), 1);
  EXPECT_EQ(CloseHandle(second), 1);
}

// The handle is closed without ReleaseMutex, and a new handle in another process must then get the
// mutex.
TEST_F(NamedObjectsTest, ClosingAnOwningHandleFreesTheMutex) {
  HANDLE first = CreateMutexW(nullptr, 0, L"mutex");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(CloseHandle(first), 1);
  // In a child, so that a stuck wait shows as a failed child instead of a hung test.
  EXPECT_EQ(orvanta::testing::RunInChild([] {
              alarm(5);
              HANDLE again = CreateMutexW(nullptr, 0, L"mutex");
              return again != nullptr && WaitForSingleObject(again, INFINITE) == WAIT_OBJECT_0 ? 0
                                                                                               : 1;
            }),
            0);
}

TEST_F(NamedObjectsTest, UnsafeFolderFailsWithAccessDenied) {
  ASSERT_EQ(mkdir((folder_.path() + "/orvanta").c_str(), 0755), 0);
  // mkdir's mode is filtered by the umask, which could turn 0755 into 0700; chmod makes sure that
  // group and others really have access.
  ASSERT_EQ(chmod((folder_.path() + "/orvanta").c_str(), 0755), 0);
  EXPECT_EQ(NewMarker(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateMutexW(nullptr, 0, L"mutex"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(NamedObjectsTest, FolderIsLockedWhileAnyHandleOfTheProcessIsOpen) {
  EXPECT_FALSE(folder_.locked());
  HANDLE mutex = CreateMutexW(nullptr, 0, L"mutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_TRUE(folder_.locked());
  HANDLE marker = NewMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(CloseHandle(mutex), 1);
  EXPECT_TRUE(folder_.locked()) << "the marker still holds it";

  // The lock is shared, so that every process of the user can hold the folder at once.
  int other = open(folder_.objects().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A separate open gives a separate file description, whose flock would conflict with an
  // exclusive lock even within this process. It is closed again below, since its own shared lock
  // would otherwise keep the folder locked at the final check.
  ASSERT_GE(other, 0);
  EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
  close(other);

  // A forked child shares the marker; closing its copy must not unlock the parent's.
  EXPECT_EQ(orvanta::testing::RunInChild([marker] { return CloseHandle(marker) == 1 ? 0 : 1; }), 0);
  // A flock belongs to the open file description, which fork shares, so an explicit unlock in the
  // child would have released the parent's lock too.
  EXPECT_TRUE(folder_.locked());
  EXPECT_EQ(CloseHandle(marker), 1);
  EXPECT_FALSE(folder_.locked());
}

// Something other than the user's own regular file where a lock file belongs.
struct PlantedCase {
  const char* name;
  // Creates the obstacle at exactly the path `file`.
  void (*plant)(const std::string& file);
  bool needs_root = false;  // to give it to someone else
};

// Names the case in test listings.
void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

class LockFileTest : public NamedObjectsTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(LockFileTest, AnythingButTheUsersRegularFileIsRefusedPromptlyAndLeftAlone) {
  if (GetParam().needs_root && geteuid() != 0) GTEST_SKIP() << "needs root";
  // With the folder made properly at mode 0700, a refusal has to come from the planted entry and
  // not from the folder, as in UnsafeFolderFailsWithAccessDenied.
  ASSERT_EQ(mkdir(folder_.objects().c_str(), 0700), 0);
  // The file name must match the object name used in the calls below, since an object's lock file
  // carries its name.
  const std::string file = folder_.objects() + "/planted";
  GetParam().plant(file);
  struct stat planted;
  // lstat describes a symbolic link itself, where stat would follow it to the target.
  ASSERT_EQ(lstat(file.c_str(), &planted), 0);

  // In a child with an alarm, so that an open that blocks fails the test instead of hanging it.
  EXPECT_EQ(orvanta::testing::RunInChild([this] {
              // Opening a FIFO can block until its other end is opened. The return values 1 to 5
              // tell which step went wrong.
              alarm(5);
              if (CreateMutexW(nullptr, 0, L"planted") != nullptr) return 1;
              if (GetLastError() != ERROR_ACCESS_DENIED) return 2;
              if (NewMarker(L"planted") != nullptr) return 3;
              if (GetLastError() != ERROR_ACCESS_DENIED) return 4;
              return folder_.locked() ? 5 : 0;  // a refused call holds nothing
            }),
            0);
  struct stat after;
  ASSERT_EQ(lstat(file.c_str(), &after), 0);
  // st_mode includes the file type, so replacing the link or FIFO with a regular file would show
  // here as well as a changed permission.
  EXPECT_EQ(after.st_mode, planted.st_mode);
  EXPECT_EQ(after.st_uid, planted.st_uid);
}

// Like the other planting functions, it aborts on failure, so that no case runs without its
// obstacle.
void PlantFifo(const std::string& file) {
  if (mkfifo(file.c_str(), 0600) != 0) abort();
}

void PlantFolder(const std::string& file) {
  if (mkdir(file.c_str(), 0700) != 0) abort();
}

// Not a case by itself: it supplies the plain file that the next two functions build on.
void PlantFile(const std::string& file) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || close(fd) != 0) abort();
}

void PlantSymbolicLink(const std::string& file) {
  // The target is the user's own regular file, so nothing but the link itself gives a reason to
  // refuse.
  PlantFile(file + ".target");
  if (symlink((file + ".target").c_str(), file.c_str()) != 0) abort();
}

void PlantAnotherUsersFile(const std::string& file) {
  PlantFile(file);
  // This case runs as root, which can open the file whatever its mode, so the refusal has to come
  // from checking the owner.
  if (chown(file.c_str(), 65534, 65534) != 0) abort();
}

// The trailing true sets needs_root, so without root the last case is skipped and the other three
// still run.
INSTANTIATE_TEST_SUITE_P(
    Planted, LockFileTest,
    ::testing::Values(PlantedCase{"Fifo", PlantFifo}, PlantedCase{"Folder", PlantFolder},
                      PlantedCase{"SymbolicLink", PlantSymbolicLink},
                      PlantedCase{"AnotherUsersFile", PlantAnotherUsersFile, true}));

}  // namespace
}  // namespace orvanta::named
