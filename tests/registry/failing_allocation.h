// An operator new that a test can arm to refuse allocations, as a process that ran out of memory
// would: the refused allocation throws std::bad_alloc. Unarmed, it allocates as the standard one
// does. Linked into a test program, it serves every allocation of that program and of the library
// objects linked into it.
#ifndef ORVANTA_TESTS_REGISTRY_FAILING_ALLOCATION_H_
#define ORVANTA_TESTS_REGISTRY_FAILING_ALLOCATION_H_

#include <cstddef>

namespace orvanta::testing {

// Lets `count` more allocations through, then refuses the next one, and only that one.
void FailAllocationAfter(std::size_t count);

// Refuses every allocation of at least `bytes` bytes until disarmed.
void FailAllocationsOfAtLeast(std::size_t bytes);

// Disarms; allocations succeed again.
void StopFailingAllocations();

// How many allocations were refused since the last arming.
std::size_t RefusedAllocations();

// Arms with `arm` for its life and disarms when it ends, whatever way the scope is left.
class FailingAllocations {
 public:
  template <typename Arm>
  explicit FailingAllocations(Arm arm) {
    arm();
  }
  ~FailingAllocations() { StopFailingAllocations(); }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_REGISTRY_FAILING_ALLOCATION_H_
