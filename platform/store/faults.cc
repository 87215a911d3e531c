/*
 * Keeps the switches by which tests make store operations fail and set the map size. FailNext arms
 * one operation, and TakeFault uses up one armed failure per call until the count runs out.
 */
#include <atomic>

#include "platform/store/testing.h"

namespace orvanta::store {
namespace {

struct Fault {
  std::atomic<int> remaining{0};
  std::atomic<LONG> error{ERROR_SUCCESS};
};

Fault g_faults[kOperationCount];
std::atomic<std::size_t> g_map_size{std::size_t{1} << 30};
// Per thread, so that counting costs the calls no shared cache line.
thread_local std::size_t t_operation_count = 0;

}  // namespace

LONG TakeFault(Operation operation) {
  ++t_operation_count;
  Fault& fault = g_faults[static_cast<int>(operation)];
  if (fault.remaining.load(std::memory_order_relaxed) <= 0) return ERROR_SUCCESS;
  // Two threads may both pass the check above with one failure left; fetch_sub returns the earlier
  // value, so just one of them sees 1 and fails.
  if (fault.remaining.fetch_sub(1) <= 0) return ERROR_SUCCESS;
  return fault.error.load();
}

std::size_t MapSize() { return g_map_size.load(); }

namespace testing {

std::size_t OperationCount() { return t_operation_count; }

void FailNext(Operation operation, LONG error, int count) {
  Fault& fault = g_faults[static_cast<int>(operation)];
  // The error is stored before the count, so a thread that takes a newly armed failure finds its
  // error in place.
  fault.error.store(error);
  fault.remaining.store(count);
}

void ClearFaults() {
  for (Fault& fault : g_faults) fault.remaining.store(0);
}

void SetMapSize(std::size_t bytes) { g_map_size.store(bytes); }

}  // namespace testing
}  // namespace orvanta::store
