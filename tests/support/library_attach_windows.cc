// The test programs hold the library's objects themselves, where no DllMain runs: the process
// attach and detach happen here instead, as the loader would run them for orvanta-settings.dll.
#include "registry/process_strings.h"

namespace {

struct LibraryAttachment {
  LibraryAttachment() { orvanta::registry::OnLibraryLoad(); }
  ~LibraryAttachment() { orvanta::registry::OnLibraryUnload(); }
};

const LibraryAttachment attached;

}  // namespace
