// The store's SIGSEGV and SIGBUS handler: a fault inside a contained LMDB call jumps back to its
// guard; any other fault goes where it would have gone without the store.
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>

#include <mutex>

#include "platform/store/contained/containment.h"

namespace orvanta::store::contained {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS};
struct sigaction g_previous[2];

const struct sigaction& PreviousOf(int signal) { return g_previous[signal == SIGSEGV ? 0 : 1]; }

// What the process would have done without this handler: the program's own handler, or the
// default action. The default action is put back and the handler returns: a fault comes again at
// once and ends the process with its signal, and a signal that was sent is raised again. A fault
// cannot be ignored (the kernel would end the process all the same), a sent signal can.
void PassOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& before = PreviousOf(signal);
  const bool sent = info->si_code <= 0;  // by kill() or the like
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(signal, info, context);
    return;
  }
  if (before.sa_handler == SIG_IGN && sent) return;
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (sent) raise(signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
  Containment& state = t_containment;
  if (state.jump != nullptr && info->si_code > 0) {
    // The jump leaves the handler without returning, which would leave the signal blocked (the
    // next fault would end the process); the mask of the interrupted call is put back instead.
    // Only a fault pays for it: the guard itself saves no mask.
    pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
    siglongjmp(*state.jump, 1);
  }
  PassOn(signal, info, context);
}

}  // namespace

// SA_ONSTACK: a program whose own handler runs on an alternate stack (to report a stack overflow)
// still gets it there through this one. The handler's mask is the previous one's, for the same
// reason; a fault inside LMDB needs no stack of its own, since LMDB does not recurse.
void InstallFaultHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 2; ++i) {
      struct sigaction before {};
      sigaction(kSignals[i], nullptr, &before);
      struct sigaction ours {};
      ours.sa_sigaction = OnFault;
      ours.sa_mask = before.sa_mask;
      ours.sa_flags = SA_SIGINFO | SA_ONSTACK | (before.sa_flags & SA_NODEFER);
      sigaction(kSignals[i], &ours, &g_previous[i]);
    }
  });
}

}  // namespace orvanta::store::contained
