// orvreg as the Windows tests start it (orvreg_run_windows.cc): the tool itself, on the scratch
// keys of the test that started it, since the roots of a new process are the real ones.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "tests/support/temp_store.h"
#include "tools/orvreg/tool.h"

int wmain(int argc, wchar_t** argv) {
  wchar_t test[32];
  DWORD length = GetEnvironmentVariableW(L"ORVANTA_TEST_SCRATCH_OF", test, 32);
  if (length == 0 || length >= 32 ||
      !orvanta::testing::UseScratchKeysOf(std::wcstoul(test, nullptr, 10))) {
    std::fputs("orvreg_scratch_tool: no scratch keys of a test to work on\n", stderr);
    return 125;
  }
  return orvreg::RunToolWide(argc, argv);
}
