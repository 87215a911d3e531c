// Runs test code in a new process of the test program, where there is no fork() (Windows).
#ifndef ORVANTA_TESTS_SUPPORT_NEW_PROCESS_H_
#define ORVANTA_TESTS_SUPPORT_NEW_PROCESS_H_

#include <functional>

namespace orvanta::testing {

// Starts this test program again for the current test alone, and returns the result of `body`
// there. The new process runs the test from its start, with a store of its own (see
// TempStoreTest); the calls of RunInNewProcess before this one give it the results that they gave
// here, without running their bodies again, so the test takes the same path up to this call. There
// `body` runs, and the process ends with its result, its store removed. A test whose path depends
// on anything but those results may not reach the call again: then the result is -1, and the test
// fails.
int RunInNewProcess(const std::function<int()>& body);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_NEW_PROCESS_H_
