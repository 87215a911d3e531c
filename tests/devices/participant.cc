/*
 * Plays the parts of several processes in the arbitration tests. A Participant forks a child that
 * waits at the StartGate, if it has one, makes its calls, reports one byte for each and then stays
 * alive, keeping what it got, until Exit or Kill ends it. The gate is a pipe whose end of file
 * starts the waiting children, so they have to be forked before Release. PrivateRuntimeFolder
 * moves the lock files to a temporary folder, where Held probes them.
 */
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

// Collect reports a death by signal as 128 plus the signal number, and the constant the tests
// compare with has to agree.
static_assert(kKilledExitCode == 128 + SIGKILL);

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
  // A result of 0 is a timeout. End of file also counts as ready, and the read below then gets 0
  // bytes and returns false.
  if (polled != 1) return false;
  ssize_t got;
  do {
    got = read(fd, byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

// Gives the exit code, 128 plus the signal for a killed child, or -1 if the child could not be
// waited for.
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

// The lock files' folder of the test's PrivateRuntimeFolder.
std::string& TestObjectsFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

struct StartGate::Signal {
  int read = -1;
  int write = -1;  // its end of file (every copy closed) is the signal
};

struct Participant::Child {
  pid_t pid = -1;
  int report = -1;   // read end: one byte per call, '1' or '0'
  int release = -1;  // write end: a byte here lets the child end
};

bool Enter(Role role) {
  return role == Role::kUser ? EnterInstrumentUser() : EnterInstrumentEditor();
}

StartGate::StartGate() : signal_(std::make_unique<Signal>()) {
  int ends[2];
  // On failure both ends stay -1, which is what ok() reports.
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  signal_->read = ends[0];
  signal_->write = ends[1];
}

StartGate::~StartGate() {
  if (signal_->read >= 0) close(signal_->read);
  Release();
}

bool StartGate::ok() const { return signal_->read >= 0; }

// Can be called again without harm: the end is set to -1, so the destructor does not close it
// twice.
void StartGate::Release() {
  if (signal_->write >= 0) close(signal_->write);
  signal_->write = -1;
}

// Runs in the child. Other children hold copies of the write end too, so the end of file arrives
// only once each of them has closed its own.
void StartGate::Wait() {
  Release();  // this child's copy of the write end
  char ignored;
  while (ReadByte(signal_->read, &ignored, kChildPatienceMs)) {
  }
}

Participant::Participant(std::vector<Role> calls, StartGate* gate)
    : child_(std::make_unique<Child>()), calls_(calls.size()) {
  int report[2];
  int release[2];
  if (pipe2(report, O_CLOEXEC) != 0) return;
  // The first pipe has to be closed by hand, as child_ does not know its ends yet.
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return;
  }
  Child& child = *child_;
  child.pid = fork();
  if (child.pid == 0) {
    // The child drops the parent's ends; with its own copy of the release write end open it would
    // not notice the parent's death.
    close(report[0]);
    close(release[1]);
    if (gate != nullptr) gate->Wait();
    for (Role role : calls) {
      // Uses _exit so that the child does not run the exit handlers or flush the buffers it
      // inherited from the test program.
      if (!WriteByte(report[1], Enter(role) ? '1' : '0')) _exit(2);
    }
    char ignored;
    _exit(ReadByte(release[0], &ignored, kChildPatienceMs) ? 0 : 3);
  }
  // With this copy closed, a child that dies early shows as end of file in Results instead of a
  // full timeout.
  close(report[1]);
  close(release[0]);
  child.report = report[0];
  child.release = release[1];
  if (child.pid < 0) {
    close(child.report);
    close(child.release);
    child.report = child.release = -1;
  }
}

Participant::~Participant() {
  // Exit and Kill set pid to -1 once the child is collected, so only a child still running is
  // killed here.
  if (child_->pid > 0) Kill();
  if (child_->report >= 0) close(child_->report);
  if (child_->release >= 0) close(child_->release);
}

// Either the answers to all calls, in their order, or an empty vector if one is missing. Reading
// uses the bytes up, so the answers are given only once.
std::vector<bool> Participant::Results() {
  std::vector<bool> results;
  if (child_->report < 0) return results;
  for (size_t i = 0; i < calls_; ++i) {
    char byte;
    if (!ReadByte(child_->report, &byte, kChildPatienceMs)) return {};
    results.push_back(byte == '1');
  }
  return results;
}

int Participant::Exit() {
  if (child_->pid <= 0) return -1;
  WriteByte(child_->release, 'x');
  int code = Collect(child_->pid);
  child_->pid = -1;
  return code;
}

int Participant::Kill() {
  if (child_->pid <= 0) return -1;
  kill(child_->pid, SIGKILL);
  int code = Collect(child_->pid);
  child_->pid = -1;
  return code;
}

PrivateRuntimeFolder::PrivateRuntimeFolder() {
  std::string pattern = "/tmp/orvanta-arbitration-test-XXXXXX";
  // Replaces the X characters in place, which is why it gets the string's own buffer.
  if (mkdtemp(pattern.data()) == nullptr) return;  // path_ stays empty; the tests check it
  path_ = std::move(pattern);
  named::testing::UseRuntimeFolder(objects());
  TestObjectsFolder() = objects();
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
  if (path_.empty()) return;
  named::testing::UseRuntimeFolder("");
  TestObjectsFolder().clear();
  // The overload with an error code does not throw when the removal fails, as fits a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool PrivateRuntimeFolder::locked() const { return Held(path_, "orvanta"); }

bool MarkerHeld(const char* name) { return Held(TestObjectsFolder(), name); }

bool Held(const std::string& folder, const char* name) {
  // Opening for reading works for a folder as well as a file, which locked() relies on.
  int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no file, so surely no holder
  // An exclusive request fails while anyone holds the lock, shared or exclusive. If it succeeds,
  // the close below gives the lock back at once.
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

}  // namespace orvanta::testing
