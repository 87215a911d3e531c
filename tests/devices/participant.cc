#include "tests/devices/participant.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "orvanta/arbitration.h"
#include "platform/named/testing.h"

namespace orvanta::testing {
namespace {

// A child left behind by a failed test ends by itself after this long.
constexpr int kChildPatienceMs = 30000;

bool WriteByte(int fd, char byte) {
  ssize_t written;
  do {
    written = write(fd, &byte, 1);
  } while (written < 0 && errno == EINTR);
  return written == 1;
}

// Reads one byte; false at end of file, on error, or after `timeout_ms`.
bool ReadByte(int fd, char* byte, int timeout_ms) {
  pollfd ready{fd, POLLIN, 0};
  int polled;
  do {
    polled = poll(&ready, 1, timeout_ms);
  } while (polled < 0 && errno == EINTR);
  if (polled != 1) return false;
  ssize_t got;
  do {
    got = read(fd, byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

int Collect(pid_t pid) {
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

bool Enter(Role role) {
  return role == Role::kUser ? EnterInstrumentUser() : EnterInstrumentEditor();
}

StartGate::StartGate() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  read_ = ends[0];
  write_ = ends[1];
}

StartGate::~StartGate() {
  if (read_ >= 0) close(read_);
  Release();
}

void StartGate::Release() {
  if (write_ >= 0) close(write_);
  write_ = -1;
}

void StartGate::Wait() {
  Release();  // this child's copy of the write end
  char ignored;
  while (ReadByte(read_, &ignored, kChildPatienceMs)) {
  }
}

Participant::Participant(std::vector<Role> calls, StartGate* gate) : calls_(calls.size()) {
  int report[2];
  int release[2];
  if (pipe2(report, O_CLOEXEC) != 0) return;
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(report[0]);
    close(release[1]);
    if (gate != nullptr) gate->Wait();
    for (Role role : calls) {
      if (!WriteByte(report[1], Enter(role) ? '1' : '0')) _exit(2);
    }
    char ignored;
    _exit(ReadByte(release[0], &ignored, kChildPatienceMs) ? 0 : 3);
  }
  close(report[1]);
  close(release[0]);
  report_ = report[0];
  release_ = release[1];
  if (pid_ < 0) {
    close(report_);
    close(release_);
    report_ = release_ = -1;
  }
}

Participant::~Participant() {
  if (pid_ > 0) Kill();
  if (report_ >= 0) close(report_);
  if (release_ >= 0) close(release_);
}

std::vector<bool> Participant::Results() {
  std::vector<bool> results;
  if (report_ < 0) return results;
  for (size_t i = 0; i < calls_; ++i) {
    char byte;
    if (!ReadByte(report_, &byte, kChildPatienceMs)) return {};
    results.push_back(byte == '1');
  }
  return results;
}

int Participant::Exit() {
  if (pid_ <= 0) return -1;
  WriteByte(release_, 'x');
  int code = Collect(pid_);
  pid_ = -1;
  return code;
}

int Participant::Kill() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGKILL);
  int code = Collect(pid_);
  pid_ = -1;
  return code;
}

PrivateRuntimeFolder::PrivateRuntimeFolder() {
  std::string pattern = "/tmp/orvanta-arbitration-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;  // path_ stays empty; the tests check it
  path_ = std::move(pattern);
  named::testing::UseRuntimeFolder(objects());
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
  if (path_.empty()) return;
  named::testing::UseRuntimeFolder("");
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool PrivateRuntimeFolder::locked() const { return Held(path_, "orvanta"); }

bool Held(const std::string& folder, const char* name) {
  int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no file, so surely no holder
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

}  // namespace orvanta::testing
