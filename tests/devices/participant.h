// A child process that asks to enter the arbitration, reports what it was told and stays in until
// the test lets it go (or kills it).
#ifndef ORVANTA_TESTS_DEVICES_PARTICIPANT_H_
#define ORVANTA_TESTS_DEVICES_PARTICIPANT_H_

#include <memory>
#include <string>
#include <vector>

namespace orvanta::testing {

enum class Role { kUser, kEditor };

// Calls EnterInstrumentUser or EnterInstrumentEditor.
bool Enter(Role role);

// Holds back children until the test releases them all at once.
class StartGate {
 public:
  StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  ~StartGate();

  bool ok() const;
  // Lets every waiting child go.
  void Release();
  // In a child: waits until the gate is released.
  void Wait();

  struct Signal;  // how the children wait: a pipe's end of file on Linux, an event on Windows

 private:
  friend class Participant;  // which hands the signal to its child

  std::unique_ptr<Signal> signal_;
};

// The exit code of a child that Kill ended: 128 + SIGKILL on Linux, and what TerminateProcess is
// given on Windows.
inline constexpr int kKilledExitCode = 137;

// A child process that enters the arbitration: forked on Linux; on Windows the test program started
// again, which makes its calls before it reaches any test.
class Participant {
 public:
  // Starts a child that makes `calls` in order, after waiting at `gate` when there is one.
  explicit Participant(std::vector<Role> calls, StartGate* gate = nullptr);
  Participant(const Participant&) = delete;
  Participant& operator=(const Participant&) = delete;
  ~Participant();  // kills the child if it is still there

  // The result of each call, in order; empty when the child did not report them all.
  std::vector<bool> Results();
  // Lets the child end normally; returns its exit code (0 when all went well).
  int Exit();
  // Ends the child at once and collects it; returns kKilledExitCode when that is how it ended.
  int Kill();

  struct Child;  // the process and the pipes to it

 private:
  std::unique_ptr<Child> child_;
  size_t calls_ = 0;
};

// Whether some process holds the arbitration's marker `name` (kUserMarkerName, kEditorMarkerName):
// on Linux in the runtime folder that the test made the named objects' (PrivateRuntimeFolder), on
// Windows among the session's named objects. Only meaningful while no one is entering.
bool MarkerHeld(const char* name);

#if !defined(_WIN32)

// The runtime folder of one test: "orvanta" in a fresh folder of mode 0700, made the folder of the
// named objects for the test process and the children it forks from then on. Removed afterwards.
class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder();
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;
  ~PrivateRuntimeFolder();

  const std::string& path() const { return path_; }
  // The folder that holds the lock files (not made yet).
  std::string objects() const { return path_ + "/orvanta"; }
  // Whether some process holds that folder itself locked, as cleaners of /tmp look for.
  bool locked() const;

 private:
  std::string path_;
};

// Whether some open file description anywhere holds the lock file `name` in `folder`, found by
// trying an exclusive lock without waiting on a fresh description. Only meaningful while no one
// is entering.
bool Held(const std::string& folder, const char* name);

#endif  // !defined(_WIN32)

inline constexpr char kMutexName[] = "f717abcb-efb5-4cb0-a50d-11ccebc44960";
inline constexpr char kEditorMarkerName[] = "689ed114-21cc-4c57-b37e-bf1d259370a8";
inline constexpr char kUserMarkerName[] = "80d986c3-afdb-4b78-a4f7-a2443b5f9267";

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_DEVICES_PARTICIPANT_H_
