// Windows test programs and benchmarks redirect both registry roots of their process to scratch
// keys of their own, so that a run never touches the product's keys of the user or the machine.
// Not part of the library.
#ifndef ORVANTA_PLATFORM_TESTING_SCRATCH_ROOTS_WINDOWS_H_
#define ORVANTA_PLATFORM_TESTING_SCRATCH_ROOTS_WINDOWS_H_

#include <string>

namespace orvanta::platform::testing {

// HKEY_CURRENT_USER\Software\Kelvane\<owner>\<process>: the scratch keys of one process.
std::wstring ScratchFolder(const wchar_t* owner, unsigned long process);

// Redirects HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER (RegOverridePredefKey) to the empty keys
// `folder`\machine and `folder`\user below the real user root, made afresh; both are tried, and
// false says that either could not be.
bool RedirectRoots(const std::wstring& folder);

// Gives both roots back and removes `folder` with everything below it.
void RestoreRoots(const std::wstring& folder);

}  // namespace orvanta::platform::testing

#endif  // ORVANTA_PLATFORM_TESTING_SCRATCH_ROOTS_WINDOWS_H_
