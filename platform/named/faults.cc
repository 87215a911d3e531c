/*
 * Lets a test make named-object operations fail: FailNext arms an operation's slot, and TakeFault
 * uses it up, returning the error to report or 0. The state is shared by all threads.
 */
#include <atomic>

#include "platform/named/testing.h"

namespace orvanta::named {
namespace {

struct Fault {
  std::atomic<int> skip{0};
  std::atomic<int> remaining{0};
  std::atomic<DWORD> error{0};
};

Fault g_faults[kOperationCount];
std::atomic<bool> g_report_abandoned{false};

}  // namespace

bool TakeAbandonedReport() { return g_report_abandoned.exchange(false); }

DWORD TakeFault(Operation operation) {
  Fault& fault = g_faults[static_cast<int>(operation)];
  if (fault.remaining.load(std::memory_order_relaxed) <= 0) return 0;
  // With skip 1 and count 2, the first call passes, the next two fail and the fourth passes.
  if (fault.skip.load() > 0 && fault.skip.fetch_sub(1) > 0) return 0;
  if (fault.remaining.fetch_sub(1) <= 0) return 0;
  return fault.error.load();
}

namespace testing {

void FailNext(Operation operation, DWORD error, int count, int skip) {
  Fault& fault = g_faults[static_cast<int>(operation)];
  fault.error.store(error);
  fault.skip.store(skip);
  // Stored last, because a value above 0 is what arms the fault.
  fault.remaining.store(count);
}

void ReportNextWaitAbandoned() { g_report_abandoned.store(true); }

void ClearFaults() {
  for (Fault& fault : g_faults) fault.remaining.store(0);
  g_report_abandoned.store(false);
}

}  // namespace testing
}  // namespace orvanta::named
