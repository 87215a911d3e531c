// What was found wrong with the places of the named objects, for people to read: a runtime folder,
// token file or lock file that was refused (the call failed, and its last-error code says how),
// or a squatted runtime folder that a call left behind for one of a new name (the call went on).
#ifndef ORVANTA_PLATFORM_NAMED_PROBLEM_TEXT_H_
#define ORVANTA_PLATFORM_NAMED_PROBLEM_TEXT_H_

#include <string>

namespace orvanta::named {

// The calling thread's last such text, or an empty one. Like the last-error code it belongs to
// the thread; unlike it, a call that works does not clear it, so that it still names a squatted
// folder after the call that went past it succeeded.
std::string LastProblem();

// Makes `text` the calling thread's last problem.
void ReportProblem(const std::string& text);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_PROBLEM_TEXT_H_
