// A program's own handling of SIGSEGV and SIGBUS is what it was without the store. The store's
// handler, installed when a hive is first opened, takes only the faults inside its LMDB calls and
// passes every other one on: to the program's handler, or to the default action, which ends the
// process with the signal; a fault cannot be ignored, a signal that was sent can.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

constexpr int kInfoHandled = 42;
constexpr int kPlainHandled = 43;

void OnInfo(int, siginfo_t*, void*) { _exit(kInfoHandled); }
void OnPlain(int) { _exit(kPlainHandled); }

enum class Before { kInfoHandler, kPlainHandler, kDefault, kIgnored };

// A real fault of the kind `signal` names, outside the store: a page that may not be read, or a
// page of a file past its end.
void Fault(int signal) {
  void* page = nullptr;
  if (signal == SIGSEGV) {
    page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else {
    std::FILE* empty = std::tmpfile();
    page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0);
  }
  if (page != MAP_FAILED) (void)*static_cast<volatile const char*>(page);
}

// In a child: sets the program's disposition of `signal`, opens a hive, and then faults (or, with
// `sent`, is sent the signal).
int FaultAfterOpeningAHive(int signal, Before before, bool sent) {
  struct sigaction program {};
  sigemptyset(&program.sa_mask);
  switch (before) {
    case Before::kInfoHandler:
      program.sa_sigaction = OnInfo;
      program.sa_flags = SA_SIGINFO;
      break;
    case Before::kPlainHandler:
      program.sa_handler = OnPlain;
      break;
    case Before::kDefault:
      program.sa_handler = SIG_DFL;
      break;
    case Before::kIgnored:
      program.sa_handler = SIG_IGN;
      break;
  }
  if (sigaction(signal, &program, nullptr) != 0) return 50;
  if (WriteText(HKEY_CURRENT_USER, L"K", L"v", L"x") != ERROR_SUCCESS) return 51;
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  if ((now.sa_flags & SA_SIGINFO) == 0 || now.sa_sigaction == OnInfo) return 52;  // not the store's
  if (sent) {
    raise(signal);
  } else {
    Fault(signal);
  }
  return 0;
}

struct ChainCase {
  const char* what;
  int signal;
  Before before;
  bool sent;
  int result;  // the child's: its exit code, or 128 + the signal that ended it
};

class StoreFaultChainTest : public TempStoreTest {};

TEST_F(StoreFaultChainTest, FaultsOutsideTheStoreGoWhereTheyWentWithoutIt) {
  const ChainCase cases[] = {
      {"SIGSEGV, the program's SA_SIGINFO handler", SIGSEGV, Before::kInfoHandler, false,
       kInfoHandled},
      {"SIGBUS, the program's SA_SIGINFO handler", SIGBUS, Before::kInfoHandler, false,
       kInfoHandled},
      {"SIGSEGV, the program's plain handler", SIGSEGV, Before::kPlainHandler, false,
       kPlainHandled},
      {"SIGSEGV, the default action", SIGSEGV, Before::kDefault, false, 128 + SIGSEGV},
      {"SIGBUS, the default action", SIGBUS, Before::kDefault, false, 128 + SIGBUS},
      {"SIGSEGV ignored: a fault still ends the process", SIGSEGV, Before::kIgnored, false,
       128 + SIGSEGV},
      {"SIGSEGV sent, ignored", SIGSEGV, Before::kIgnored, true, 0},
      {"SIGSEGV sent, the default action", SIGSEGV, Before::kDefault, true, 128 + SIGSEGV},
      {"SIGBUS sent, the program's SA_SIGINFO handler", SIGBUS, Before::kInfoHandler, true,
       kInfoHandled},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunInChild([&] { return FaultAfterOpeningAHive(c.signal, c.before, c.sent); }),
              c.result);
  }
}

}  // namespace
}  // namespace orvanta::testing
