// What the guards of contained.h share with the fault handler: each thread's guard state.
#ifndef ORVANTA_PLATFORM_STORE_CONTAINED_CONTAINMENT_H_
#define ORVANTA_PLATFORM_STORE_CONTAINED_CONTAINMENT_H_

#include <setjmp.h>

#include <cstdint>

namespace orvanta::store::contained {

struct Containment {
  sigjmp_buf* jump = nullptr;       // set while the thread is inside an LMDB call
  std::uint32_t compares_left = 0;  // of the call's key comparisons
  bool damaged = false;             // a call of the current span failed on damage
  int watches = 0;                  // DamageWatch spans open on the thread
};

// Initial-exec, so that the fault handler reads it without the allocation that a thread's first
// use of a dynamic TLS block may make (the fault may have come from inside malloc).
extern constinit thread_local Containment t_containment __attribute__((tls_model("initial-exec")));

// Installs the SIGSEGV and SIGBUS handlers, once per process.
void InstallFaultHandlers();

}  // namespace orvanta::store::contained

#endif  // ORVANTA_PLATFORM_STORE_CONTAINED_CONTAINMENT_H_
