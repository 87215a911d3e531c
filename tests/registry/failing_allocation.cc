#include "tests/registry/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace orvanta::testing {
namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// The allocations still let through before one is refused, and the size from which every one is.
std::atomic<std::size_t> g_countdown{kNever};
std::atomic<std::size_t> g_size_limit{kNever};
std::atomic<std::size_t> g_refused{0};

bool Refuses(std::size_t size) {
  if (size >= g_size_limit.load(std::memory_order_relaxed)) return true;
  std::size_t left = g_countdown.load(std::memory_order_relaxed);
  while (left != kNever) {
    std::size_t next = left == 0 ? kNever : left - 1;
    if (g_countdown.compare_exchange_weak(left, next, std::memory_order_relaxed)) return left == 0;
  }
  return false;
}

}  // namespace

void FailAllocationAfter(std::size_t count) {
  g_refused = 0;
  g_countdown = count;
}

void FailAllocationsOfAtLeast(std::size_t bytes) {
  g_refused = 0;
  g_size_limit = bytes;
}

void StopFailingAllocations() {
  g_countdown = kNever;
  g_size_limit = kNever;
}

std::size_t RefusedAllocations() { return g_refused; }

}  // namespace orvanta::testing

void* operator new(std::size_t size) {
  if (orvanta::testing::Refuses(size)) {
    ++orvanta::testing::g_refused;
    throw std::bad_alloc();
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// The non-throwing forms go through the same counting, and their memory comes from the same place
// as every other's (the sanitizers check that what a delete frees was made by the matching new).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
