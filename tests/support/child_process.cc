/*
 * Carries a callable's result out of a forked child as its exit status, of which only the low 8
 * bits survive.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

}  // namespace

pid_t StartChild(const std::function<int()>& body) {
  pid_t child = fork();
  // _exit skips the exit handlers and unflushed stdio buffers that the child copied from its
  // parent.
  if (child == 0) _exit(body());
  return child;
}

int WaitForChild(pid_t child) {
  if (child < 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int RunInChild(const std::function<int()>& body) { return WaitForChild(StartChild(body)); }

bool DropRoot() {
  // Groups go first and the uid last: once the uid is no longer root, the process may not change
  // the others.
  if (setgroups(0, nullptr) != 0) return false;
  if (setresgid(kNogroup, kNogroup, kNogroup) != 0) return false;
  if (setresuid(kNobody, kNobody, kNobody) != 0) return false;
  return geteuid() == kNobody && setresuid(0, 0, 0) != 0;
}

}  // namespace orvanta::testing
