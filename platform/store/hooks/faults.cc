#include <atomic>
#include <functional>
#include <utility>

#include "platform/store/hooks/testing.h"

namespace orvanta::store {
namespace {

struct Fault {
  std::atomic<int> remaining{0};
  std::atomic<LONG> error{ERROR_SUCCESS};
};

// The action due before a call. It is taken out before it runs, so that the calls it makes itself
// (a forked child's as well) do not run it again.
struct DueAction {
  std::atomic<int> remaining{0};
  std::atomic<Operation> operation{Operation::kOpenKey};
  std::function<void()> action;
};

Fault g_faults[kOperationCount];
DueAction g_due;
std::atomic<std::size_t> g_map_size{std::size_t{1} << 30};
// Per thread, so that counting costs the calls no shared cache line.
thread_local std::size_t t_operation_count = 0;

void RunDueAction(Operation operation) {
  if (g_due.remaining.load(std::memory_order_relaxed) <= 0 || g_due.operation.load() != operation) {
    return;
  }
  if (g_due.remaining.fetch_sub(1) != 1) return;
  std::function<void()> action = std::move(g_due.action);
  g_due.action = nullptr;
  action();
}

}  // namespace

LONG TakeFault(Operation operation) {
  ++t_operation_count;
  RunDueAction(operation);
  Fault& fault = g_faults[static_cast<int>(operation)];
  if (fault.remaining.load(std::memory_order_relaxed) <= 0) return ERROR_SUCCESS;
  if (fault.remaining.fetch_sub(1) <= 0) return ERROR_SUCCESS;
  return fault.error.load();
}

std::size_t MapSize() { return g_map_size.load(); }

namespace testing {

std::size_t OperationCount() { return t_operation_count; }

void FailNext(Operation operation, LONG error, int count) {
  Fault& fault = g_faults[static_cast<int>(operation)];
  fault.error.store(error);
  fault.remaining.store(count);
}

void ClearFaults() {
  for (Fault& fault : g_faults) fault.remaining.store(0);
  g_due.remaining.store(0);
}

void BeforeCall(Operation operation, int nth, std::function<void()> action) {
  g_due.remaining.store(0);
  g_due.operation.store(operation);
  g_due.action = std::move(action);
  g_due.remaining.store(nth);
}

void SetMapSize(std::size_t bytes) { g_map_size.store(bytes); }

}  // namespace testing
}  // namespace orvanta::store
