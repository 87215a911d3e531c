/*
 * Finds or makes the token file below a home folder, reads the token from it and replaces it. The
 * path is walked one folder at a time, each opened relative to the descriptor of the one before.
 * ReadToken and WriteNewToken then work on the open descriptor at offset 0, so its file position
 * never matters. A caller locks the file, reads, and writes a new token when the read gives an
 * empty text.
 */
#include "platform/named/folder_token.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvanta::named {
namespace {

constexpr std::size_t kTokenBytes = 16;
constexpr std::size_t kTokenLength = 2 * kTokenBytes;  // in hex digits; the file adds a newline
constexpr char kDigits[] = "0123456789abcdef";

// Saves errno before the string work below can change it.
std::string Fail(files::Problem* problem, const std::string& path, const char* what) {
  problem->error = errno;
  problem->text = path + ": " + what + ": " + std::strerror(problem->error);
  return std::string();
}

// The newline is written last, so a text cut short fails here.
bool IsToken(const char* text, std::size_t length) {
  if (length != kTokenLength + 1 || text[kTokenLength] != '\n') return false;
  for (std::size_t i = 0; i < kTokenLength; ++i) {
    char c = text[i];
    if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

}  // namespace

int OpenTokenFile(const std::string& home, std::string* path, files::Problem* problem) {
  if (home.empty()) {
    problem->error = ENOENT;
    problem->text = "the password database gives the user no home";
    return -1;
  }
  files::TrustRule rule;
  rule.caller_may_own = true;
  int folder = files::OpenFolder(home, rule, /*create=*/false, 0, 0, problem);
  std::string folder_path = home;
  for (const char* name : {".config", "orvanta"}) {
    // A failed step leaves -1 here, with its parent already closed.
    if (folder < 0) return -1;
    int inner =
        files::OpenSubfolder(folder, folder_path, name, rule, /*create=*/true, 0700, problem);
    close(folder);
    folder = inner;
    folder_path += std::string("/") + name;
  }
  if (folder < 0) return -1;
  // Set only now, so the folders above are not held to this mode.
  rule.exact_mode = 0600;
  constexpr char kName[] = "arbitration-token";
  int file = files::OpenFile(folder, folder_path, kName, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY,
                             0600, rule, problem);
  close(folder);
  if (file >= 0) *path = folder_path + "/" + kName;
  return file;
}

std::string ReadToken(int file) {
  // One byte more than a valid file's 33, so a longer file reads as 34 and is refused.
  char text[kTokenLength + 2];
  ssize_t got = pread(file, text, sizeof text, 0);
  if (got < 0 || !IsToken(text, static_cast<std::size_t>(got))) return std::string();
  return std::string(text, kTokenLength);
}

std::string WriteNewToken(int file, const std::string& path, files::Problem* problem) {
  unsigned char bytes[kTokenBytes];
  std::size_t have = 0;
  // getrandom may be interrupted or return fewer bytes than asked.
  while (have < sizeof bytes) {
    ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
    if (got < 0 && errno != EINTR) return Fail(problem, path, "no random bytes for a new token");
    if (got > 0) have += static_cast<std::size_t>(got);
  }
  std::string text;
  for (unsigned char byte : bytes) {
    // High half first: 0x3f becomes "3f".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  text.push_back('\n');
  if (ftruncate(file, 0) != 0) return Fail(problem, path, "cannot empty it");
  ssize_t written = pwrite(file, text.data(), text.size(), 0);
  if (written != static_cast<ssize_t>(text.size())) {
    // A short write sets no errno, yet Fail reads it.
    if (written >= 0) errno = ENOSPC;  // a short write: the file system is full
    return Fail(problem, path, "cannot write a new token");
  }
  text.pop_back();
  return text;
}

}  // namespace orvanta::named
