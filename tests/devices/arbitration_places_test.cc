// Where the processes of a user meet for the arbitration on Linux: a folder in /tmp named by a
// secret token kept in the user's home, which no other user can take first, take away or make
// refuse; the session's private folder when the home cannot keep the token.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "orvanta/arbitration.h"
#include "platform/named/named_objects.h"
#include "platform/named/problem_text.h"
#include "platform/named/runtime_folder.h"
#include "platform/named/testing.h"
#include "tests/devices/arbitration_test.h"
#include "tests/devices/participant.h"
#include "tests/support/child_process.h"

namespace orvanta::testing {
namespace {

constexpr uid_t kOtherUser = 65534;           // whom DropRoot makes of root
constexpr wchar_t kMutex[] = L"places-test";  // any name will do

std::string Uid() { return std::to_string(geteuid()); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      close(fd) != 0 || chmod(path.c_str(), mode) != 0) {
    abort();
  }
}

void MakeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), mode) != 0) abort();
}

// Runs `body` in a child that dropped root for another user; true when both worked.
bool AsAnotherUser(const std::function<bool()>& body) {
  return RunInChild([&body] { return DropRoot() && body() ? 0 : 1; }) == 0;
}

// The places of one test, made the named objects' for the test process and the children it forks:
// a home, a stand-in for /tmp (sticky and open to all, as /tmp is) and one for /run/user, in a
// fresh folder that other users may pass through, and beside them a folder outside all three.
// Removed afterwards.
class PrivatePlaces {
 public:
  PrivatePlaces() {
    std::string pattern = "/tmp/orvanta-places-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    base_ = std::move(pattern);
    ok_ = chmod(base_.c_str(), 0755) == 0 && mkdir(home().c_str(), 0700) == 0 &&
          mkdir(temporary().c_str(), 0700) == 0 && chmod(temporary().c_str(), 01777) == 0 &&
          mkdir(runtime().c_str(), 0755) == 0 && mkdir(outside().c_str(), 0700) == 0;
    named::testing::UseUserPlaces({home(), temporary(), runtime()});
  }
  PrivatePlaces(const PrivatePlaces&) = delete;
  PrivatePlaces& operator=(const PrivatePlaces&) = delete;
  ~PrivatePlaces() {
    if (base_.empty()) return;
    named::testing::UseUserPlaces({});
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  bool ok() const { return ok_; }
  std::string home() const { return base_ + "/home"; }
  std::string temporary() const { return base_ + "/tmp"; }
  std::string runtime() const { return base_ + "/run"; }
  std::string outside() const { return base_ + "/outside"; }
  std::string orvanta() const { return home() + "/.config/orvanta"; }
  std::string token_file() const { return orvanta() + "/arbitration-token"; }
  // The user's private session folder, as the session manager would make it.
  std::string session() const { return runtime() + "/" + Uid(); }

  // The folders in the stand-in for /tmp that are the effective user's own.
  std::vector<std::string> OwnFolders() const {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(temporary())) {
      struct stat info;
      if (lstat(entry.path().c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
          info.st_uid == geteuid()) {
        folders.push_back(entry.path());
      }
    }
    return folders;
  }

  // Everything in outside(), with its contents, to tell that nothing there was touched.
  std::string OutsideListing() const {
    std::string listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside())) {
      listing += entry.path().string() + "=" + ReadAll(entry.path()) + ";";
    }
    return listing;
  }

 private:
  std::string base_;
  bool ok_ = false;
};

class ArbitrationPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(places_.ok()); }

  // Enters as a user in a child that ends right after; the folder it used is left empty.
  static bool FirstUse() {
    return RunInChild([] { return EnterInstrumentUser() ? 0 : 1; }) == 0;
  }

  // The one folder of the user's in the stand-in for /tmp, or empty when there is not just one.
  std::string OnlyFolder() const {
    std::vector<std::string> folders = places_.OwnFolders();
    return folders.size() == 1 ? folders[0] : std::string();
  }

  PrivatePlaces places_;
};

TEST_F(ArbitrationPlacesTest, FolderIsNamedByASecretKeptPrivateInTheHome) {
  // A session folder is there, and still the home's place is the one used.
  MakeFolder(places_.session(), 0700);
  Participant user({kUser});
  ASSERT_EQ(user.Results(), Results{true});

  struct stat info;
  for (const std::string& folder : {places_.home() + "/.config", places_.orvanta()}) {
    ASSERT_EQ(lstat(folder.c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
  }
  ASSERT_EQ(lstat(places_.token_file().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, geteuid());
  const std::string token_line = ReadAll(places_.token_file());
  ASSERT_EQ(token_line.size(), 33u);
  EXPECT_EQ(token_line.find_first_not_of("0123456789abcdef"), 32u);
  EXPECT_EQ(token_line.back(), '\n');

  const std::string folder =
      places_.temporary() + "/orvanta-" + Uid() + "-" + token_line.substr(0, 32);
  EXPECT_EQ(OnlyFolder(), folder);
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_TRUE(Held(folder, kUserMarkerName));
  EXPECT_FALSE(std::filesystem::exists(places_.session() + "/orvanta"));

  // Another process meets it there, and later ones keep the token.
  Participant editor({kEditor});
  EXPECT_EQ(editor.Results(), Results{false});
  EXPECT_EQ(editor.Exit(), 0);
  EXPECT_EQ(user.Exit(), 0);
  Participant later({kEditor});
  EXPECT_EQ(later.Results(), Results{true});
  EXPECT_EQ(ReadAll(places_.token_file()), token_line);
  EXPECT_TRUE(Held(folder, kEditorMarkerName));
  EXPECT_EQ(later.Exit(), 0);
}

TEST_F(ArbitrationPlacesTest, SpoiledTokenIsReplaced) {
  MakeFolder(places_.home() + "/.config", 0700);
  MakeFolder(places_.orvanta(), 0700);
  WriteAll(places_.token_file(), "0123", 0600);  // as a writer that ended half-way leaves it
  ASSERT_TRUE(FirstUse());
  const std::string token_line = ReadAll(places_.token_file());
  ASSERT_EQ(token_line.size(), 33u);
  EXPECT_EQ(OnlyFolder(),
            places_.temporary() + "/orvanta-" + Uid() + "-" + token_line.substr(0, 32));
}

TEST_F(ArbitrationPlacesTest, UsersOwnUnsafeFolderIsRefusedNotReplaced) {
  // Only the user could have opened it to others; a new name would split new processes off from
  // those still in it.
  ASSERT_TRUE(FirstUse());
  const std::string folder = OnlyFolder();
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  const std::string token_line = ReadAll(places_.token_file());
  EXPECT_EQ(RunInChild([&folder] {
              if (named::CreateMutexW(nullptr, 0, kMutex) != nullptr) return 1;
              if (named::GetLastError() != named::ERROR_ACCESS_DENIED) return 2;
              return named::LastProblem().rfind(folder + ":", 0) == 0 ? 0 : 3;
            }),
            0);
  EXPECT_EQ(ReadAll(places_.token_file()), token_line);
  EXPECT_EQ(OnlyFolder(), folder);
}

// What another user puts where the user's folder is to be, and whether the library had used that
// name before (so that the user's call meets it and is to name it).
struct SquatCase {
  const char* name;
  bool seen;  // the name the folder had, seen while it existed; else the fixed old name
  bool (*plant)(const std::string& path);
};

// Names the case in test listings.
void PrintTo(const SquatCase& c, std::ostream* out) { *out << c.name; }

bool PlantPrivateFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

bool PlantFolderOpenToAll(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0777) == 0;
}

bool PlantFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd >= 0 && close(fd) == 0;
}

bool PlantSymbolicLink(const std::string& path) {
  return mkdir((path + ".target").c_str(), 0700) == 0 &&
         symlink((path + ".target").c_str(), path.c_str()) == 0;
}

class SquattedFolderTest : public ArbitrationPlacesTest,
                           public ::testing::WithParamInterface<SquatCase> {};

TEST_P(SquattedFolderTest, UsersGoOnInANewFolderAndStillMeetThere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  const SquatCase& c = GetParam();
  std::string squatted = places_.temporary() + "/orvanta-" + Uid();
  if (c.seen) {
    // The folder of a first use goes (a reboot, a cleaner of /tmp) after another user saw it.
    ASSERT_TRUE(FirstUse());
    squatted = OnlyFolder();
    ASSERT_FALSE(squatted.empty());
    std::filesystem::remove_all(squatted);
  }
  ASSERT_TRUE(AsAnotherUser([&squatted, &c] { return c.plant(squatted); }));

  // A user gets in, names the squatted folder if it met it, and an editor started beside it is
  // kept out: both looked in the same new folder.
  EXPECT_EQ(RunInChild([&squatted, &c] {
              if (!EnterInstrumentUser()) return 1;
              bool named = named::LastProblem().find(squatted + ":") != std::string::npos;
              if (named != c.seen) return 2;
              Participant editor({kEditor});
              if (editor.Results() != Results{false}) return 3;
              return editor.Exit() == 0 ? 0 : 4;
            }),
            0)
      << named::LastProblem();
  EXPECT_TRUE(FirstUse()) << "a second user";
  EXPECT_EQ(RunInChild([] { return EnterInstrumentEditor() ? 0 : 1; }), 0) << "free again";

  const std::string folder = OnlyFolder();
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(folder, squatted);
  struct stat info;
  ASSERT_EQ(lstat(squatted.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kOtherUser) << "the squatted folder is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Squats, SquattedFolderTest,
    ::testing::Values(SquatCase{"OldFixedName", false, PlantPrivateFolder},
                      SquatCase{"SeenNameAsPrivateFolder", true, PlantPrivateFolder},
                      SquatCase{"SeenNameAsFolderOpenToAll", true, PlantFolderOpenToAll},
                      SquatCase{"SeenNameAsFile", true, PlantFile},
                      SquatCase{"SeenNameAsSymbolicLink", true, PlantSymbolicLink}));

// Whether the folder named by the token is squatted before the processes start.
struct RaceCase {
  const char* name;
  bool squatted;
};

// Names the case in test listings.
void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

class FirstUseRaceTest : public ArbitrationPlacesTest,
                         public ::testing::WithParamInterface<RaceCase> {};

TEST_P(FirstUseRaceTest, ProcessesStartedAtOnceAgreeOnOneFolder) {
  constexpr int kProcesses = 16;
  std::string squatted;
  if (GetParam().squatted) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
    ASSERT_TRUE(FirstUse());
    squatted = OnlyFolder();
    std::filesystem::remove_all(squatted);
    ASSERT_TRUE(AsAnotherUser([&squatted] { return PlantPrivateFolder(squatted); }));
  }
  StartGate gate;
  ASSERT_TRUE(gate.ok());
  std::vector<std::unique_ptr<Participant>> editors;
  for (int i = 0; i < kProcesses; ++i) {
    editors.push_back(std::make_unique<Participant>(std::vector{kEditor}, &gate));
  }
  gate.Release();
  int in = 0;
  for (auto& editor : editors) {
    Results results = editor->Results();
    ASSERT_EQ(results.size(), 1u);
    in += results[0] ? 1 : 0;
  }
  EXPECT_EQ(in, 1) << "editors in at once";
  const std::string token = ReadAll(places_.token_file()).substr(0, 32);
  EXPECT_EQ(OnlyFolder(), places_.temporary() + "/orvanta-" + Uid() + "-" + token);
  for (auto& editor : editors) EXPECT_EQ(editor->Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Races, FirstUseRaceTest,
                         ::testing::Values(RaceCase{"NoTokenYet", false},
                                           RaceCase{"TokensFolderSquatted", true}));

// A home that cannot keep the token, as prepared before the call, and what the refusal names.
struct HomeCase {
  const char* name;
  void (*prepare)(const PrivatePlaces& places);
  const char* refused;  // under the home, the path the problem names first ("" the home itself)
  DWORD error;
  bool needs_root = false;  // to give something to another user
};

// Names the case in test listings.
void PrintTo(const HomeCase& c, std::ostream* out) { *out << c.name; }

// The folders above the token file, the user's own and private.
void MakeTokenFolders(const PrivatePlaces& places) {
  MakeFolder(places.home() + "/.config", 0700);
  MakeFolder(places.orvanta(), 0700);
}

// A token file of `mode` holding a token whose folder the test can look for.
void MakeTokenFile(const PrivatePlaces& places, mode_t mode) {
  MakeTokenFolders(places);
  WriteAll(places.token_file(), "0123456789abcdef0123456789abcdef\n", mode);
}

class UnusableHomeTest : public ArbitrationPlacesTest,
                         public ::testing::WithParamInterface<HomeCase> {};

TEST_P(UnusableHomeTest, IsRefusedNotFollowedAndTheSessionFolderStandsIn) {
  const HomeCase& c = GetParam();
  if (c.needs_root && geteuid() != 0) GTEST_SKIP() << "needs root";
  c.prepare(places_);
  const std::string outside = places_.OutsideListing();
  const std::string refused = places_.home() + c.refused;

  // In a child with an alarm, so that an open that blocks fails the test instead of hanging it.
  EXPECT_EQ(RunInChild([&c, &refused] {
              alarm(5);
              if (named::CreateMutexW(nullptr, 0, kMutex) != nullptr) return 1;
              if (named::GetLastError() != c.error) return 2;
              if (named::LastProblem().rfind(refused + ":", 0) != 0) return 3;
              return EnterInstrumentUser() ? 4 : 0;
            }),
            0);
  EXPECT_TRUE(places_.OwnFolders().empty());
  EXPECT_EQ(places_.OutsideListing(), outside) << "followed a link out of the home";

  // With a private session folder the user's processes meet there instead.
  MakeFolder(places_.session(), 0700);
  Participant editor({kEditor});
  EXPECT_EQ(editor.Results(), Results{true});
  EXPECT_TRUE(Held(places_.session() + "/orvanta", kEditorMarkerName));
  EXPECT_EQ(RunInChild([&refused] {
              if (EnterInstrumentUser()) return 1;
              return named::LastProblem().rfind(refused + ":", 0) == 0 ? 0 : 2;
            }),
            0);
  EXPECT_EQ(editor.Exit(), 0);
  EXPECT_TRUE(places_.OwnFolders().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Homes, UnusableHomeTest,
    ::testing::Values(
        HomeCase{"TokenFileIsASymbolicLink",
                 [](const PrivatePlaces& places) {
                   MakeTokenFolders(places);
                   WriteAll(places.outside() + "/token", "0123456789abcdef0123456789abcdef\n",
                            0600);
                   if (symlink((places.outside() + "/token").c_str(),
                               places.token_file().c_str()) != 0) {
                     abort();
                   }
                 },
                 "/.config/orvanta/arbitration-token", named::ERROR_ACCESS_DENIED},
        HomeCase{"TokenFileWritableByOthers",
                 [](const PrivatePlaces& places) { MakeTokenFile(places, 0606); },
                 "/.config/orvanta/arbitration-token", named::ERROR_ACCESS_DENIED},
        HomeCase{"TokenFileReadableByOthers",
                 [](const PrivatePlaces& places) { MakeTokenFile(places, 0644); },
                 "/.config/orvanta/arbitration-token", named::ERROR_ACCESS_DENIED},
        HomeCase{"TokenFileIsAFifo",
                 [](const PrivatePlaces& places) {
                   MakeTokenFolders(places);
                   if (mkfifo(places.token_file().c_str(), 0600) != 0) abort();
                 },
                 "/.config/orvanta/arbitration-token", named::ERROR_ACCESS_DENIED},
        HomeCase{"TokenFileOfAnotherUser",
                 [](const PrivatePlaces& places) {
                   MakeTokenFile(places, 0600);
                   if (chown(places.token_file().c_str(), kOtherUser, kOtherUser) != 0) abort();
                 },
                 "/.config/orvanta/arbitration-token", named::ERROR_ACCESS_DENIED, true},
        HomeCase{"ConfigFolderWritableByOthers",
                 [](const PrivatePlaces& places) { MakeFolder(places.home() + "/.config", 0777); },
                 "/.config", named::ERROR_ACCESS_DENIED},
        HomeCase{"OrvantaFolderIsASymbolicLink",
                 [](const PrivatePlaces& places) {
                   MakeFolder(places.home() + "/.config", 0700);
                   MakeFolder(places.outside() + "/orvanta", 0700);
                   if (symlink((places.outside() + "/orvanta").c_str(), places.orvanta().c_str()) !=
                       0) {
                     abort();
                   }
                 },
                 "/.config/orvanta", named::ERROR_ACCESS_DENIED},
        HomeCase{"HomeOfAnotherUser",
                 [](const PrivatePlaces& places) {
                   if (chown(places.home().c_str(), kOtherUser, kOtherUser) != 0) abort();
                 },
                 "", named::ERROR_ACCESS_DENIED, true},
        HomeCase{"HomeMissing",
                 [](const PrivatePlaces& places) {
                   if (rmdir(places.home().c_str()) != 0) abort();
                 },
                 "", named::ERROR_PATH_NOT_FOUND}));

TEST_F(ArbitrationPlacesTest, OnlyAPrivateSessionFolderStandsInForTheHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the folder to another user";
  ASSERT_EQ(rmdir(places_.home().c_str()), 0);
  for (auto* prepare : {+[](const std::string& session) { MakeFolder(session, 0755); },
                        +[](const std::string& session) {
                          MakeFolder(session, 0700);
                          if (chown(session.c_str(), kOtherUser, kOtherUser) != 0) abort();
                        }}) {
    prepare(places_.session());
    const std::string session = places_.session();
    EXPECT_EQ(RunInChild([&session] {
                if (named::CreateMutexW(nullptr, 0, kMutex) != nullptr) return 1;
                if (named::GetLastError() != named::ERROR_PATH_NOT_FOUND) return 2;
                return named::LastProblem().find(session + ":") != std::string::npos ? 0 : 3;
              }),
              0);
    EXPECT_FALSE(std::filesystem::exists(session + "/orvanta"));
    ASSERT_EQ(rmdir(session.c_str()), 0);
  }
}

TEST_F(ArbitrationPlacesTest, FolderFollowsTheEffectiveUserNotTheRealOne) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(chown(places_.home().c_str(), kOtherUser, kOtherUser), 0);
  const std::string expected = places_.temporary() + "/orvanta-" + std::to_string(kOtherUser) + "-";
  EXPECT_EQ(RunInChild([&expected] {
              if (seteuid(kOtherUser) != 0) return 2;
              std::string path;
              DWORD error = 0;
              int folder = named::OpenRuntimeFolder(&path, &error);
              if (folder < 0) return 3;
              close(folder);
              return path.rfind(expected, 0) == 0 ? 0 : 1;
            }),
            0);
}

}  // namespace
}  // namespace orvanta::testing
