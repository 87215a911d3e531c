/*
 * Ties redirecting and restoring the registry roots to one object's lifetime.
 */
#include "bench/support/scratch_roots.h"

#include <windows.h>

#include "platform/testing/scratch_roots_windows.h"

namespace orvanta::bench {
namespace {

// Built anew for each use; the process id does not change, so both uses name one folder.
std::wstring Folder() {
  return platform::testing::ScratchFolder(L"OrvantaBench", GetCurrentProcessId());
}

}  // namespace

ScratchRoots::ScratchRoots() : ok_(platform::testing::RedirectRoots(Folder())) {}

ScratchRoots::~ScratchRoots() { platform::testing::RestoreRoots(Folder()); }

}  // namespace orvanta::bench
