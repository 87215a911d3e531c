/*
 * Reruns the test program for one call and brings the body's result back through a temporary file.
 * The parent packs the test, the call's number and the earlier results into a Role, passes it in
 * an environment variable and waits. The child reads the same Role at each call: it replays the
 * listed results until the numbers match, then runs the body, writes the file and exits. Both
 * sides number a call by how many results EarlierResults holds.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/new_process.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

// What the test program is asked to do as a new process: "test|call|file|r0,r1,...": run `test`,
// give the earlier calls their results r0, r1, ..., run the body of call number `call` and write
// its result into `file`.
constexpr wchar_t kRoleVariable[] = L"ORVANTA_TEST_NEW_PROCESS";

struct Role {
  std::string test;
  std::size_t call = 0;
  std::string file;
  std::vector<int> results;
};

std::string CurrentTest() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info == nullptr ? std::string()
                         : std::string(info->test_suite_name()) + "." + info->name();
}

bool ReadRole(Role* role) {
  wchar_t value[4096];
  DWORD length = GetEnvironmentVariableW(kRoleVariable, value, 4096);
  // Zero means unset or empty, and a value too long for the buffer returns the size it needs;
  // neither is taken for a role.
  if (length == 0 || length >= 4096) return false;
  std::string text(value, value + length);  // the test's name and the file's path are ASCII
  std::istringstream in(text);
  std::string call, results;
  if (!std::getline(in, role->test, '|') || !std::getline(in, call, '|') ||
      !std::getline(in, role->file, '|')) {
    return false;
  }
  std::getline(in, results);
  role->call = std::stoul(call);
  // For call 2 the list may be "3,0", which gives {3, 0}; for call 0 it is empty and gives none.
  std::istringstream each(results);
  for (std::string result; std::getline(each, result, ',');)
    role->results.push_back(std::stoi(result));
  return true;
}

// The results of this process's current test's earlier calls.
std::vector<int>& EarlierResults() {
  static std::string test;
  static std::vector<int> results;
  // Results belong to one test, so another test's first call starts again at number 0.
  if (CurrentTest() != test) {
    test = CurrentTest();
    results.clear();
  }
  return results;
}

std::wstring Widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Runs the program for `role` and waits for it; the body's result, or -1.
int StartAndWait(const Role& role) {
  std::ostringstream value;
  value << role.test << '|' << role.call << '|' << role.file << '|';
  for (std::size_t i = 0; i < role.results.size(); ++i) {
    value << (i == 0 ? "" : ",") << role.results[i];
  }
  wchar_t program[MAX_PATH];
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return -1;
  std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=" + Widened(role.test);
  // The child inherits this environment, so the variable is set before the start and removed right
  // after, or later processes would inherit it too.
  SetEnvironmentVariableW(kRoleVariable, Widened(value.str()).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &process);
  SetEnvironmentVariableW(kRoleVariable, nullptr);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Stays -1 when the child ended without writing, since reading an empty file stores nothing.
  int result = -1;
  std::ifstream(role.file) >> result;
  std::remove(role.file.c_str());
  return result;
}

}  // namespace

int RunInNewProcess(const std::function<int()>& body) {
  std::vector<int>& results = EarlierResults();
  Role role;
  if (ReadRole(&role) && role.test == CurrentTest()) {
    const std::size_t call = results.size();
    if (call < role.call && call < role.results.size()) {
      results.push_back(role.results[call]);
      return results.back();
    }
    if (call == role.call) {
      const int result = body();
      std::ofstream(role.file) << result;
      // _Exit runs no destructors or exit handlers, so the scratch keys and buffered output are
      // dealt with first; the result file was closed at the end of its own statement.
      RemoveScratchKeys();
      std::fflush(nullptr);
      std::_Exit(0);
    }
  }
  role.test = CurrentTest();
  role.call = results.size();
  role.results = results;
  wchar_t folder[MAX_PATH];
  wchar_t file[MAX_PATH];
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"orv", 0, file) == 0) {
    ADD_FAILURE() << "no temporary file for the new process's result";
    return -1;
  }
  role.file = std::string(file, file + wcslen(file));
  const int result = StartAndWait(role);
  EXPECT_NE(result, -1) << "the new process did not reach this call";
  // Kept even when -1, so the next call gets the next number and its child can replay this one.
  results.push_back(result);
  return result;
}

}  // namespace orvanta::testing
