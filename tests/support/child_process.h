// Runs test code in a real child process, for behaviour across processes and users.
#ifndef ORVANTA_TESTS_SUPPORT_CHILD_PROCESS_H_
#define ORVANTA_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <functional>

namespace orvanta::testing {

// Forks, runs `body` in the child and ends the child with its result. Returns the child's exit
// code, or 128 + the signal that ended it.
int RunInChild(const std::function<int()>& body);

// Starts `body` in a child without waiting; WaitForChild collects its result as RunInChild does.
pid_t StartChild(const std::function<int()>& body);
int WaitForChild(pid_t child);

// Drops every privilege of root for good (real, effective and saved ids) to an unprivileged user.
// Returns false when that cannot be done.
bool DropRoot();

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_CHILD_PROCESS_H_
