// The library's entry on Linux: a shared object has no DllMain, so a constructor and a destructor
// function run the process attach and detach when the library (or a program holding its objects)
// is loaded and unloaded.
#include "registry/process_strings.h"

namespace {

__attribute__((constructor)) void AttachProcess() { orvanta::registry::OnLibraryLoad(); }

__attribute__((destructor)) void DetachProcess() { orvanta::registry::OnLibraryUnload(); }

}  // namespace
