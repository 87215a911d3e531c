#include "platform/store/kept/answer_keeping.h"

#include <cstdlib>
#include <cstring>

#include "platform/store/hooks/testing.h"

namespace orvanta::store {
namespace answer_keeping {

constinit std::atomic<signed char> g_kept{-1};

bool ReadSwitch() {
  const char* set = std::getenv("ORVANTA_KEEP_ANSWERS");
  bool kept = set == nullptr || std::strcmp(set, "0") != 0;
  // Threads that race here read the same environment; a test's choice made meanwhile stands.
  signed char unread = -1;
  g_kept.compare_exchange_strong(unread, kept ? 1 : 0, std::memory_order_relaxed);
  return g_kept.load(std::memory_order_relaxed) != 0;
}

}  // namespace answer_keeping

namespace testing {

void KeepAnswers(bool keep) {
  answer_keeping::g_kept.store(keep ? 1 : 0, std::memory_order_relaxed);
}

}  // namespace testing
}  // namespace orvanta::store
