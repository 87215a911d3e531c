// Participants on Windows, where there is no fork(): the test program started again with its part
// in the environment, which it plays before it reaches any test. The results come back through an
// inherited pipe, and a byte through another lets it end.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "orvanta/arbitration.h"
#include "tests/devices/participant.h"

namespace orvanta::testing {
namespace {

// "<calls, U or E each>|<report handle>|<release handle>|<gate event, or ->".
constexpr wchar_t kPartVariable[] = L"ORVANTA_TEST_PARTICIPANT";

// A child left behind by a failed test ends by itself after this long.
constexpr DWORD kChildPatienceMs = 30000;

std::wstring Widened(const char* text) { return std::wstring(text, text + std::strlen(text)); }

HANDLE HandleFrom(const std::wstring& text) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(text)));
}

std::wstring TextOf(HANDLE handle) {
  return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

bool WriteByte(HANDLE pipe, char byte) {
  DWORD written = 0;
  return WriteFile(pipe, &byte, 1, &written, nullptr) && written == 1;
}

bool ReadByte(HANDLE pipe, char* byte) {
  DWORD read = 0;
  return ReadFile(pipe, byte, 1, &read, nullptr) && read == 1;
}

// Plays the part `part` and ends the process.
[[noreturn]] void Participate(const std::wstring& part) {
  std::size_t first = part.find(L'|');
  std::size_t second = part.find(L'|', first + 1);
  std::size_t third = part.find(L'|', second + 1);
  if (third == std::wstring::npos) ExitProcess(4);
  HANDLE report = HandleFrom(part.substr(first + 1, second - first - 1));
  HANDLE release = HandleFrom(part.substr(second + 1, third - second - 1));
  std::wstring gate = part.substr(third + 1);
  if (gate != L"-") {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, gate.c_str());
    if (event == nullptr) ExitProcess(5);
    WaitForSingleObject(event, kChildPatienceMs);
  }
  for (wchar_t call : part.substr(0, first)) {
    if (!WriteByte(report, Enter(call == L'U' ? Role::kUser : Role::kEditor) ? '1' : '0')) {
      ExitProcess(2);
    }
  }
  char ignored;
  ExitProcess(ReadByte(release, &ignored) ? 0 : 3);
}

// A test program started as a participant plays its part as it starts.
const bool kParticipated = [] {
  wchar_t part[256];
  DWORD length = GetEnvironmentVariableW(kPartVariable, part, 256);
  if (length > 0 && length < 256) Participate(std::wstring(part, length));
  return false;
}();

}  // namespace

struct StartGate::Signal {
  HANDLE event = nullptr;
  std::wstring name;
};

struct Participant::Child {
  HANDLE process = nullptr;
  HANDLE report = nullptr;   // read end: one byte per call, '1' or '0'
  HANDLE release = nullptr;  // write end: a byte here lets the child end
};

bool Enter(Role role) {
  return role == Role::kUser ? EnterInstrumentUser() : EnterInstrumentEditor();
}

StartGate::StartGate() : signal_(std::make_unique<Signal>()) {
  static std::atomic<int> gates{0};
  signal_->name = L"orvanta-test-gate-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++gates);
  signal_->event = CreateEventW(nullptr, TRUE, FALSE, signal_->name.c_str());
}

StartGate::~StartGate() {
  Release();
  if (signal_->event != nullptr) CloseHandle(signal_->event);
}

bool StartGate::ok() const { return signal_->event != nullptr; }

void StartGate::Release() {
  if (signal_->event != nullptr) SetEvent(signal_->event);
}

void StartGate::Wait() {
  if (signal_->event != nullptr) WaitForSingleObject(signal_->event, kChildPatienceMs);
}

Participant::Participant(std::vector<Role> calls, StartGate* gate)
    : child_(std::make_unique<Child>()), calls_(calls.size()) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE report_write = nullptr;
  HANDLE release_read = nullptr;
  if (!CreatePipe(&child_->report, &report_write, &inherited, 0)) return;
  if (!CreatePipe(&release_read, &child_->release, &inherited, 0)) {
    CloseHandle(report_write);
    return;
  }
  // Only the child's ends go to the child.
  SetHandleInformation(child_->report, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(child_->release, HANDLE_FLAG_INHERIT, 0);
  std::wstring part;
  for (Role role : calls) part += role == Role::kUser ? L'U' : L'E';
  part += L"|" + TextOf(report_write) + L"|" + TextOf(release_read) + L"|" +
          (gate != nullptr && gate->ok() ? gate->signal_->name : L"-");

  wchar_t program[MAX_PATH];
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) != 0) {
    std::wstring command = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(kPartVariable, part.c_str());
    if (CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
      CloseHandle(process.hThread);
      child_->process = process.hProcess;
    }
    SetEnvironmentVariableW(kPartVariable, nullptr);
  }
  CloseHandle(report_write);
  CloseHandle(release_read);
}

Participant::~Participant() {
  if (child_->process != nullptr) Kill();
  if (child_->report != nullptr) CloseHandle(child_->report);
  if (child_->release != nullptr) CloseHandle(child_->release);
}

std::vector<bool> Participant::Results() {
  std::vector<bool> results;
  if (child_->process == nullptr) return results;
  for (size_t i = 0; i < calls_; ++i) {
    char byte;
    if (!ReadByte(child_->report, &byte)) return {};
    results.push_back(byte == '1');
  }
  return results;
}

namespace {

int Collect(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  bool known = GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return known ? static_cast<int>(code) : -1;
}

}  // namespace

int Participant::Exit() {
  if (child_->process == nullptr) return -1;
  WriteByte(child_->release, 'x');
  int code = Collect(child_->process);
  child_->process = nullptr;
  return code;
}

int Participant::Kill() {
  if (child_->process == nullptr) return -1;
  TerminateProcess(child_->process, kKilledExitCode);
  int code = Collect(child_->process);
  child_->process = nullptr;
  return code;
}

bool MarkerHeld(const char* name) {
  HANDLE marker = OpenEventW(SYNCHRONIZE, FALSE, Widened(name).c_str());
  if (marker == nullptr) return false;
  CloseHandle(marker);
  return true;
}

}  // namespace orvanta::testing
