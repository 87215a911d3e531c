#include "platform/named/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/flock.h"
#include "platform/files/trusted.h"
#include "platform/named/errors.h"
#include "platform/named/folder_token.h"
#include "platform/named/problem_text.h"
#include "platform/named/testing.h"
#include "platform/named/user_home.h"

namespace orvanta::named {
namespace {

// Names tried in one call. Another user can take only a name seen while its folder existed, so
// more than one squatted name in a row means something other than squatting is wrong.
constexpr int kNamesTried = 3;

// The folder a test put in place of the user's, or empty.
std::string& TestFolder() {
  static std::string* folder = new std::string;  // lives as long as the process
  return *folder;
}

testing::UserPlaces& Places() {
  static testing::UserPlaces* places = new testing::UserPlaces;  // lives as long as the process
  return *places;
}

files::TrustRule PrivateFolderRule() {
  files::TrustRule rule;
  rule.caller_may_own = true;
  rule.exact_mode = 0700;
  return rule;
}

int OpenPrivateFolder(const std::string& path, files::Problem* problem) {
  return files::OpenFolder(path, PrivateFolderRule(), /*create=*/true, 0700, 0700, problem);
}

// Whether what stands at `path` is another user's: squatted, since no process of the user made it.
// The user's own unsafe folder is the user's doing, and is refused like any other.
bool AnotherUsers(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && info.st_uid != geteuid();
}

// Opens the folder in `temporary` that the token in `token_file` names, with a new token while the
// name is another user's.
int OpenTokenFolder(int token_file, const std::string& token_path, const std::string& temporary,
                    std::string* path, files::Problem* problem) {
  // Held exclusively over the whole choice, so that processes which find the same name squatted
  // roll one new token between them (the later ones read it), and no process opens the folder of
  // a token that another is replacing. Closing the file lets it go.
  if (files::Flock(token_file, LOCK_EX) != 0) {
    problem->error = errno;
    problem->text = token_path + ": cannot lock it";
    return -1;
  }
  std::string token = ReadToken(token_file);
  for (int tried = 0; tried < kNamesTried; ++tried) {
    if (token.empty()) token = WriteNewToken(token_file, token_path, problem);
    if (token.empty()) return -1;
    *path = temporary + "/orvanta-" + std::to_string(geteuid()) + "-" + token;
    int folder = OpenPrivateFolder(*path, problem);
    if (folder >= 0 || !AnotherUsers(*path)) return folder;
    ReportProblem(problem->text + "; squatted, left for a folder of a new name");
    token.clear();
  }
  return -1;
}

// The private folder of the user's session, when the home cannot keep the token.
int OpenSessionFolder(const std::string& runtime, std::string* path, files::Problem* problem) {
  std::string session = runtime + "/" + std::to_string(geteuid());
  int base = files::OpenFolder(session, PrivateFolderRule(), /*create=*/false, 0, 0, problem);
  if (base < 0) return -1;
  int folder = files::OpenSubfolder(base, session, "orvanta", PrivateFolderRule(), /*create=*/true,
                                    0700, problem);
  close(base);
  if (folder >= 0) *path = session + "/orvanta";
  return folder;
}

int OpenUsersFolder(std::string* path, files::Problem* problem) {
  const testing::UserPlaces& places = Places();
  std::string token_path;
  int token_file =
      OpenTokenFile(places.home.empty() ? UserHome() : places.home, &token_path, problem);
  if (token_file >= 0) {
    int folder = OpenTokenFolder(token_file, token_path, places.temporary, path, problem);
    close(token_file);
    return folder;
  }
  // The home's problem is the one to fix, so it gives the error; the text tells both.
  files::Problem session;
  int folder = OpenSessionFolder(places.runtime, path, &session);
  if (folder >= 0) {
    ReportProblem(problem->text + "; the session's private folder " + *path + " stands in");
  } else {
    problem->text += "; and no private session folder: " + session.text;
  }
  return folder;
}

}  // namespace

int OpenRuntimeFolder(std::string* path, DWORD* error) {
  files::Problem problem;
  int folder = -1;
  if (TestFolder().empty()) {
    folder = OpenUsersFolder(path, &problem);
  } else {
    *path = TestFolder();
    folder = OpenPrivateFolder(*path, &problem);
  }
  if (folder < 0) {
    *error = ErrorFromProblem(problem);
    ReportProblem(problem.text);
  }
  return folder;
}

namespace testing {

void UseRuntimeFolder(const std::string& path) { TestFolder() = path; }

void UseUserPlaces(const UserPlaces& places) { Places() = places; }

}  // namespace testing
}  // namespace orvanta::named
