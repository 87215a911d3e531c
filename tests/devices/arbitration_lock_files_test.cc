// The arbitration on Linux's lock files: a mutex owner that ended, failing named objects, an
// abandoned mutex as Windows reports it, exec, stale files, the runtime folder, and the
// environment with the real places.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "orvanta/arbitration.h"
#include "platform/named/named_objects.h"
#include "platform/named/testing.h"
#include "tests/devices/arbitration_test.h"
#include "tests/devices/participant.h"
#include "tests/support/child_process.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

TEST_P(ArbitrationEndingTest, MutexOwnerThatEndedDoesNotBlockOthers) {
  // A process that takes the mutex file's lock and ends without letting go stands for a caller
  // that ended between its test and its mark.
  ASSERT_EQ(mkdir(folder_.objects().c_str(), 0700), 0);
  std::string mutex_file = folder_.objects() + "/" + kMutexName;
  int go[2];
  ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
  pid_t owner = StartChild([&] {
    int mutex = open(mutex_file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (mutex < 0 || flock(mutex, LOCK_EX) != 0) return 1;
    char byte;
    return read(go[0], &byte, 1) == 1 ? 0 : 2;
  });
  ASSERT_GT(owner, 0);
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!Held(folder_.objects(), kMutexName) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(Held(folder_.objects(), kMutexName));

  Participant waiting({kUser});
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(UserMarkerHeld()) << "got in while another process held the mutex";
  if (GetParam().ending == Ending::kExit) {
    ASSERT_EQ(write(go[1], "x", 1), 1);
    EXPECT_EQ(WaitForChild(owner), 0);
  } else {
    kill(owner, SIGKILL);
    EXPECT_EQ(WaitForChild(owner), 128 + SIGKILL);
  }
  close(go[0]);
  close(go[1]);
  EXPECT_EQ(waiting.Results(), Results{true});
  EXPECT_EQ(waiting.Exit(), 0);
}

// A call whose named objects fail at one step: what it returns and which markers are held after.
struct FaultCase {
  const char* name;
  Role role;
  named::Operation operation;
  int skip;  // calls of that operation that work before the failing one
  bool entered;
};

// Names the case in test listings.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class ArbitrationFaultTest : public ArbitrationTest,
                             public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ArbitrationFaultTest, FailedStepLeavesNoMarkAndRefusesEntry) {
  const FaultCase& c = GetParam();
  // In a child, so that the markers it holds go away with it. Its exit code packs what it saw:
  // 1 the call returned true, 2 the user marker was held after it, 4 the editor marker was.
  std::string objects = folder_.objects();
  int seen = RunInChild([&c, &objects] {
    named::testing::FailNext(c.operation, named::ERROR_TOO_MANY_OPEN_FILES, 1, c.skip);
    int result = Enter(c.role) ? 1 : 0;
    named::testing::ClearFaults();
    if (Held(objects, kUserMarkerName)) result |= 2;
    if (Held(objects, kEditorMarkerName)) result |= 4;
    return result;
  });
  EXPECT_EQ(seen, c.entered ? 1 | 2 | (c.role == kEditor ? 4 : 0) : 0);
  // The failure changed nothing: the system is free.
  EXPECT_TRUE(EnterOnce(kEditor));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ArbitrationFaultTest,
    ::testing::Values(
        FaultCase{"UserMutexCannotBeMade", kUser, named::Operation::kCreateMutex, 0, false},
        FaultCase{"UserWaitFails", kUser, named::Operation::kWait, 0, false},
        FaultCase{"UserEditorProbeFails", kUser, named::Operation::kCreateEvent, 0, false},
        // The one departure from the model: a user marker that cannot be held refuses entry.
        FaultCase{"UserMarkerFails", kUser, named::Operation::kCreateEvent, 1, false},
        FaultCase{"EditorMutexCannotBeMade", kEditor, named::Operation::kCreateMutex, 0, false},
        FaultCase{"EditorWaitFails", kEditor, named::Operation::kWait, 0, false},
        FaultCase{"EditorUserMarkerFails", kEditor, named::Operation::kCreateEvent, 0, false},
        FaultCase{"EditorMarkerFails", kEditor, named::Operation::kCreateEvent, 1, false},
        // Controls: a fault armed past the last call changes nothing.
        FaultCase{"UserUnaffected", kUser, named::Operation::kCreateEvent, 2, true},
        FaultCase{"EditorUnaffected", kEditor, named::Operation::kCreateEvent, 2, true}));

// Windows tells the first waiter after an owner that ended without releasing the mutex that it
// was abandoned. That waiter owns it all the same: it gets in, and lets it go for the next.
TEST_F(ArbitrationTest, AbandonedMutexIsOwnedAndLetGo) {
  std::string objects = folder_.objects();
  int seen = RunInChild([&objects] {
    named::testing::ReportNextWaitAbandoned();
    int result = EnterInstrumentUser() ? 1 : 0;
    if (Held(objects, kMutexName)) result |= 2;
    if (Held(objects, kUserMarkerName)) result |= 4;
    return result;
  });
  EXPECT_EQ(seen, 1 | 4) << "1: entered, 2: the mutex still held, 4: the user marker held";
  EXPECT_TRUE(EnterOnce(kEditor));
}

TEST_F(ArbitrationTest, ProgramStartedWithExecDoesNotInheritThePlace) {
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    char result = EnterInstrumentEditor() ? '1' : '0';
    if (write(report[1], &result, 1) != 1) _exit(2);
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(3);
  }
  close(report[1]);
  ASSERT_GT(child, 0);
  char result = 0;
  EXPECT_EQ(read(report[0], &result, 1), 1);
  EXPECT_EQ(result, '1');
  // End of file: the report pipe closed on exec, and so did the markers.
  char more;
  EXPECT_EQ(read(report[0], &more, 1), 0);
  close(report[0]);
  // Exec closes the pipe and the markers in no promised order, and a lock may go a moment after
  // its descriptor: wait for it, while the program that exec started still runs.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (EditorMarkerHeld() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(EditorMarkerHeld());
  EXPECT_TRUE(EnterOnce(kUser));
  kill(child, SIGKILL);
  EXPECT_EQ(WaitForChild(child), 128 + SIGKILL);
}

TEST_F(ArbitrationTest, StaleLockFilesAreNoMarkers) {
  std::filesystem::create_directory(folder_.objects());
  ASSERT_EQ(chmod(folder_.objects().c_str(), 0700), 0);
  for (const char* name : {kMutexName, kEditorMarkerName, kUserMarkerName}) {
    int fd = open((folder_.objects() + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "stale", 5), 5);
    close(fd);
  }
  EXPECT_TRUE(EnterOnce(kEditor));
  EXPECT_TRUE(EnterOnce(kUser));
}

// How the runtime folder is prepared before the call, and what the call must then give.
struct FolderCase {
  const char* name;
  void (*prepare)(const std::string& base);
  bool entered;
  bool needs_root = false;  // to make a folder that belongs to someone else
};

// Names the case in test listings.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

void MakeFolder(const std::string& base, mode_t mode) {
  std::string folder = base + "/orvanta";
  if (mkdir(folder.c_str(), 0700) != 0 || chmod(folder.c_str(), mode) != 0) abort();
}

class ArbitrationFolderTest : public ArbitrationTest,
                              public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ArbitrationFolderTest, OnlyAPrivateFolderOfTheUserIsUsed) {
  if (GetParam().needs_root && geteuid() != 0) GTEST_SKIP() << "needs root";
  GetParam().prepare(folder_.path());
  for (Role role : {kUser, kEditor}) {
    EXPECT_EQ(EnterOnce(role), GetParam().entered) << (role == kUser ? "user" : "editor");
  }
  if (!GetParam().entered) {
    // Nothing was made anywhere the folder leads to.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/target/" + kUserMarkerName));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/orvanta/" + kUserMarkerName));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ArbitrationFolderTest,
    ::testing::Values(
        FolderCase{"Missing", [](const std::string&) {}, true},
        FolderCase{"Private", [](const std::string& base) { MakeFolder(base, 0700); }, true},
        FolderCase{"OpenToOthers", [](const std::string& base) { MakeFolder(base, 0755); }, false},
        FolderCase{"WritableByGroup", [](const std::string& base) { MakeFolder(base, 0770); },
                   false},
        FolderCase{"OwnerCannotWrite", [](const std::string& base) { MakeFolder(base, 0500); },
                   false},
        FolderCase{"SymbolicLink",
                   [](const std::string& base) {
                     std::string target = base + "/target";
                     if (mkdir(target.c_str(), 0700) != 0) abort();
                     if (symlink(target.c_str(), (base + "/orvanta").c_str()) != 0) abort();
                   },
                   false},
        FolderCase{"RegularFile",
                   [](const std::string& base) {
                     int fd = open((base + "/orvanta").c_str(), O_WRONLY | O_CREAT, 0700);
                     if (fd < 0) abort();
                     close(fd);
                   },
                   false},
        FolderCase{"AnotherUsers",
                   [](const std::string& base) {
                     MakeFolder(base, 0700);
                     if (chown((base + "/orvanta").c_str(), 65534, 65534) != 0) abort();
                   },
                   false, true},
        FolderCase{"LockFileIsASymbolicLink",
                   [](const std::string& base) {
                     MakeFolder(base, 0700);
                     std::string target = base + "/target";
                     if (mkdir(target.c_str(), 0700) != 0) abort();
                     if (symlink((target + "/" + kUserMarkerName).c_str(),
                                 (base + "/orvanta/" + kUserMarkerName).c_str()) != 0) {
                       abort();
                     }
                   },
                   false}));

// Runs `body` in a child with a /tmp and a home of its own (fresh tmpfs mounts, the home's over
// the one the password database gives, in a mount namespace of its own), so that the places every
// process of the user shares are never the machine's. kNoPrivatePlaces when the child cannot have
// them.
constexpr int kNoPrivatePlaces = 77;

int RunWithPrivatePlaces(const std::function<int()>& body) {
  return RunInChild([&body] {
    struct passwd* entry = getpwuid(geteuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/' ||
        unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0 ||
        mount("tmpfs", entry->pw_dir, "tmpfs", 0, "mode=0700") != 0) {
      return kNoPrivatePlaces;
    }
    return body();
  });
}

// The one folder of the user's in /tmp named by the token in the user's home, or empty.
std::string TokensFolder() {
  std::ifstream in(std::string(getpwuid(geteuid())->pw_dir) + "/.config/orvanta/arbitration-token");
  std::string token;
  if (!std::getline(in, token)) return std::string();
  return "/tmp/orvanta-" + std::to_string(geteuid()) + "-" + token;
}

// Two processes of one user, only one of them with `variable` set to a folder of its own: the
// second must be refused beside the first.
struct EnvironmentCase {
  const char* name;
  const char* variable;
  Role first;
  bool first_has_it;
  Role second;
};

// Names the case in test listings.
void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class ArbitrationEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(ArbitrationEnvironmentTest, ProcessesOfOneUserMeetWhateverTheirEnvironment) {
  const EnvironmentCase& c = GetParam();
  int result = RunWithPrivatePlaces([&c] {
    const std::string elsewhere = "/tmp/elsewhere";
    if (mkdir(elsewhere.c_str(), 0700) != 0) return 10;
    auto environment = [&c, &elsewhere](bool has_it) {
      if (has_it) {
        setenv(c.variable, elsewhere.c_str(), 1);
      } else {
        unsetenv(c.variable);
      }
    };
    environment(c.first_has_it);
    Participant first({c.first});
    if (first.Results() != Results{true}) return 11;
    environment(!c.first_has_it);
    Participant second({c.second});
    if (second.Results() != Results{false}) return 12;
    // Both looked in the one folder that the home's token names.
    if (!Held(TokensFolder(), kUserMarkerName)) return 13;
    return first.Exit() == 0 && second.Exit() == 0 ? 0 : 14;
  });
  if (result == kNoPrivatePlaces) GTEST_SKIP() << "needs a mount namespace of its own";
  EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ArbitrationEnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"EditorWithRuntimeDirKeepsOutAUserWithout", "XDG_RUNTIME_DIR", kEditor,
                        true, kUser},
        EnvironmentCase{"EditorWithoutKeepsOutAUserWith", "XDG_RUNTIME_DIR", kEditor, false, kUser},
        EnvironmentCase{"UserWithoutKeepsOutAnEditorWith", "XDG_RUNTIME_DIR", kUser, false,
                        kEditor},
        EnvironmentCase{"EditorWithoutHomeKeepsOutAUserWithAnother", "HOME", kEditor, false, kUser},
        EnvironmentCase{"UserWithHomeKeepsOutAnEditorWithout", "HOME", kUser, true, kEditor},
        EnvironmentCase{"EditorWithConfigHomeKeepsOutAUserWithout", "XDG_CONFIG_HOME", kEditor,
                        true, kUser},
        EnvironmentCase{"EditorWithTmpdirKeepsOutAUserWithout", "TMPDIR", kEditor, true, kUser}));

}  // namespace
}  // namespace orvanta::testing
