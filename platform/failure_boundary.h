// The edge of the library: what an exported function does with an exception of the library's own
// making.
//
// Exported functions report failure by their results. Inside, memory can still run out (a
// std::bad_alloc from a string, an array or a buffer) and a lock can fail (std::system_error);
// such an exception stops at the first exported function it passes through and becomes that
// function's failure result, so a caller never sees it. The arrays' invalid-argument exception is
// thrown as a CInvalidArgException*, which is no std::exception, so it passes on to the caller as
// the headers promise.
#ifndef ORVANTA_PLATFORM_FAILURE_BOUNDARY_H_
#define ORVANTA_PLATFORM_FAILURE_BOUNDARY_H_

#include <exception>

namespace orvanta {

// `work()`, or `failure` when it throws a std::exception. What `work` changed before it threw
// stays changed, so it must change its outputs only where the function's failure contract allows.
template <typename Result, typename Work>
Result AtBoundary(Result failure, Work&& work) {
  try {
    return work();
  } catch (const std::exception&) {
    return failure;
  }
}

// The same for a function without a result (a constructor, a void function): the work simply
// stops.
template <typename Work>
void AtBoundary(Work&& work) {
  try {
    work();
  } catch (const std::exception&) {
  }
}

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_FAILURE_BOUNDARY_H_
