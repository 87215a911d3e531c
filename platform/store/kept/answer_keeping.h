// The switch that turns every kept answer off: the lookup cache's paths, values and listings and
// the earlier path and value that a reopening starts from (lookup_cache.h), a handle's listing
// across calls, the values read ahead (values_ahead.h), and with them every answer moved on across
// commits (recent_commits.h). Off, each question is looked up in the store, which is what a kept
// answer must always equal: the tests ask the same questions both ways and compare the answers,
// and a reader that suspects a stale answer can tell by running without.
//
// On unless the environment variable ORVANTA_KEEP_ANSWERS is "0" when the process asks its first
// question. A switch for tests and diagnosis, not part of the API. Each lookup checks it first:
// one load of a byte that never changes, so the read path pays nothing that can be measured.
#ifndef ORVANTA_PLATFORM_STORE_KEPT_ANSWER_KEEPING_H_
#define ORVANTA_PLATFORM_STORE_KEPT_ANSWER_KEEPING_H_

#include <atomic>

namespace orvanta::store {
namespace answer_keeping {

// 1 on, 0 off, -1 before the environment was read.
extern constinit std::atomic<signed char> g_kept;
// Reads the environment once, and says what it found.
bool ReadSwitch();

}  // namespace answer_keeping

// Whether this process may answer from what it kept.
inline bool AnswersKept() {
  signed char kept = answer_keeping::g_kept.load(std::memory_order_relaxed);
  return kept > 0 || (kept < 0 && answer_keeping::ReadSwitch());
}

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_KEPT_ANSWER_KEEPING_H_
