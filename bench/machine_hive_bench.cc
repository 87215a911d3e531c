// The machine hive (HKEY_LOCAL_MACHINE) as its two kinds of readers read it, and what its writes
// pay for publishing the copy that one kind reads. Each figure is a ratio of times measured in
// the same run.
//
//   same     a getter (open, query size, query data, close) of one setting, again and again
//   many     the same getter of one value of each of 2,000 devices in turn, far more settings
//            than the per-thread lookup cache holds
//   commit   the first getter after another process committed a change to the value it reads,
//            in a small process and in one that first made 1,200 mappings of its own, as large
//            applications hold, so that a cost growing with the process's mappings shows
//
// Each is measured in a process that stays root, which reads the live environment, and in one
// that dropped root for good (no groups, uid and gid 65534), which may not write the hive and
// reads the copies its writers publish; the figures are user / root (of processes alike in
// their mappings), and for the user's first call also many mappings / few. The readers take
// turns round after round, so that a slow spell of this shared machine falls on all of them.
//
//   publish  RegSetValueExW of one value on an open key of the machine hive, which publishes a
//            copy of the hive after its commit, against the same write in the user hive, which
//            does not; the two hives hold the same devices, and their writes take turns
//
// Both hives hold 2,000 devices of 17 values each (the device record's values, at the lengths
// installers write), each hive written as root in one batch. Every measurement runs in a child
// process; a child reports its times (and the mappings it held) to the parent through a pipe,
// and the figures are medians.
#include <benchmark/benchmark.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "bench/support/bench_hive.h"
#include "bench/support/bench_support.h"
#include "devices/device_values.h"
#include "platform/registry.h"
#include "platform/store/registry/batch.h"

namespace {

using orvanta::bench::SzBytes;
using orvanta::bench::Times;
using Clock = std::chrono::steady_clock;

constexpr int kDevices = 2000;
constexpr int kProbe = 7;        // the device whose value the same and commit figures read
constexpr int kWriteProbe = 11;  // the device whose value the publish figure writes
constexpr int kRounds = 5;       // of the two readers in turn
constexpr int kCommits = 30;     // commit figures per reader and round
constexpr int kWrites = 21;      // publish figure writes per hive
constexpr const wchar_t* kValueName = L"Status";
constexpr const wchar_t* kSystemVersion = L"2.0a";
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Who reads: a process that stays root, or one that dropped root for good.
struct Reader {
  const char* name;
  bool drops_root;
};
constexpr Reader kReaders[] = {{"root", false}, {"user", true}};

// The reader's process: a small one, or one holding as many mappings of its own as a large
// application does. The small one measures every read figure, the other the commit figure only.
struct Process {
  const char* name;
  int extra_mappings;
};
constexpr Process kProcesses[] = {{"small", 0}, {"mapped", 1200}};
constexpr long kLeastMappings = 1000;  // that a mapped process must hold

std::wstring DevicePath(int device) {
  wchar_t name[32];
  std::swprintf(name, std::size(name), L"Device %05d", device);
  return std::wstring(L"Software\\Kelvane\\Orvanta\\Devices\\") + name;
}

// What a device record holds in `value`, at about the length that installers write.
std::wstring ValueText(const orvanta::devices::DeviceValue& value, int device) {
  switch (value.kind) {
    case orvanta::devices::ValueKind::kDeviceType:
      return std::to_wstring(device % 6);
    case orvanta::devices::ValueKind::kOrvaVersion:
      return kSystemVersion;
    default:
      return std::wstring(value.name) + L" of device " + std::to_wstring(device) + L", driver 4.2";
  }
}

// The text of the probed value after change `change`; always of the same length.
std::vector<BYTE> ChangedText(int device, std::uint32_t change) {
  wchar_t text[64];
  std::swprintf(text, std::size(text), L"Status of device %d, change %06u", device,
                static_cast<unsigned>(change));
  return SzBytes(text);
}

// --- the fixture, in a child that stays root ---

bool WriteDevices() {
  auto started = Clock::now();
  std::vector<orvanta::store::Change> changes;
  for (int device = 0; device < kDevices; ++device) {
    std::wstring path = DevicePath(device);
    for (const orvanta::devices::DeviceValue& value : orvanta::devices::kDeviceValues) {
      changes.push_back({orvanta::store::Change::Kind::kSetValue, path, value.name, REG_SZ,
                         SzBytes(ValueText(value, device))});
    }
  }
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (orvanta::store::ApplyChanges(root, changes) != ERROR_SUCCESS) return false;
  }
  std::chrono::duration<double> took = Clock::now() - started;
  std::printf("fixture: %d devices of %zu values in each hive, written in %.1f s\n", kDevices,
              orvanta::devices::kDeviceValueCount, took.count());
  return true;
}

// --- the readers, each in a child ---

// The registry calls of a getter: open, query the size, query the data, close.
bool Get(const std::wstring& path, BYTE* buffer, DWORD capacity, DWORD* size) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD needed = 0;
  bool ok = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &needed) == ERROR_SUCCESS &&
            needed <= capacity &&
            RegQueryValueExW(key, kValueName, nullptr, &type, buffer, &capacity) == ERROR_SUCCESS &&
            type == REG_SZ;
  *size = capacity;
  return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

constexpr DWORD kBufferBytes = 256;
std::vector<std::wstring> g_paths;  // every device's key, in order

void BM_Same(benchmark::State& state) {
  BYTE buffer[kBufferBytes];
  DWORD size = 0;
  const std::wstring& path = g_paths[kProbe];
  for (auto _ : state) {
    if (!Get(path, buffer, kBufferBytes, &size)) {
      state.SkipWithError("the setting was not read");
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_Many(benchmark::State& state) {
  BYTE buffer[kBufferBytes];
  DWORD size = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    if (!Get(g_paths[i], buffer, kBufferBytes, &size)) {
      state.SkipWithError("a setting was not read");
      break;
    }
    benchmark::DoNotOptimize(buffer);
    if (++i == g_paths.size()) i = 0;
  }
}

// Another process, root, that changes the probed value each time a reader asks, and answers once
// the change is committed (and, the machine hive's writes being so, published).
struct Writer {
  pid_t pid = -1;
  int ask = -1;   // the readers' end: a change number
  int told = -1;  // the readers' end: 1 when it was committed
};

int ServeChanges(int asked, int answer) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DevicePath(kProbe).c_str(), 0, KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS) {
    return 1;
  }
  std::uint32_t change = 0;
  while (read(asked, &change, sizeof change) == sizeof change) {
    std::vector<BYTE> data = ChangedText(kProbe, change);
    std::uint8_t done = RegSetValueExW(key, kValueName, 0, REG_SZ, data.data(),
                                       static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    if (write(answer, &done, 1) != 1) break;
  }
  RegCloseKey(key);
  return 0;
}

bool StartWriter(Writer* writer) {
  int ask[2];
  int told[2];
  if (pipe(ask) != 0) return false;
  if (pipe(told) != 0) return false;
  std::fflush(stdout);
  writer->pid = fork();
  if (writer->pid < 0) return false;
  if (writer->pid == 0) {
    close(ask[1]);
    close(told[0]);
    _exit(ServeChanges(ask[0], told[1]));
  }
  close(ask[0]);
  close(told[1]);
  writer->ask = ask[1];
  writer->told = told[0];
  return true;
}

bool StopWriter(const Writer& writer) {
  close(writer.ask);
  close(writer.told);
  int status = 0;
  return waitpid(writer.pid, &status, 0) == writer.pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Times the first getter after each of `kCommits` changes by the writer, from change `first` on.
// That very call must see the change.
bool TimeFirstReads(FILE* out, const std::string& name, const Writer& writer, std::uint32_t first) {
  BYTE buffer[kBufferBytes];
  DWORD size = 0;
  const std::wstring& path = g_paths[kProbe];
  for (std::uint32_t change = first; change < first + kCommits; ++change) {
    std::uint8_t done = 0;
    if (write(writer.ask, &change, sizeof change) != sizeof change ||
        read(writer.told, &done, 1) != 1 || done != 1) {
      std::fprintf(stderr, "machine_hive_bench: the writer did not commit a change\n");
      return false;
    }
    auto start = Clock::now();
    bool read_ok = Get(path, buffer, kBufferBytes, &size);
    std::chrono::duration<double> took = Clock::now() - start;
    std::vector<BYTE> expected = ChangedText(kProbe, change);
    if (!read_ok || std::vector<BYTE>(buffer, buffer + size) != expected) {
      std::fprintf(stderr, "machine_hive_bench: %s did not see a change by its next call\n",
                   name.c_str());
      return false;
    }
    orvanta::bench::ReportTime(out, name, took.count());
  }
  return true;
}

// Gives up root for good: no groups, every user and group id 65534, and no way back.
bool DropRoot() {
  if (setgroups(0, nullptr) != 0) return false;
  if (setresgid(kNogroup, kNogroup, kNogroup) != 0) return false;
  if (setresuid(kNobody, kNobody, kNobody) != 0) return false;
  return geteuid() == kNobody && setresuid(0, 0, 0) != 0;
}

// The mappings this process holds: the lines of /proc/self/maps.
long CountMappings() {
  std::ifstream maps("/proc/self/maps");
  return std::count(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>(), '\n');
}

// Maps `count` anonymous pages one by one, read-only and writable in turn so that the kernel
// cannot merge neighbours into one mapping. They stay mapped until the process ends.
bool MapPages(int count) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < count; ++i) {
    int protection = i % 2 == 0 ? PROT_READ : PROT_READ | PROT_WRITE;
    if (mmap(nullptr, page, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) {
      return false;
    }
  }
  return true;
}

// Whether this process may write the machine hive, as the registry calls see it.
bool MayWrite() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, g_paths[kProbe].c_str(), 0, KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

bool MeasureReads(FILE* out, const Reader& reader, const Process& process, const Writer& writer,
                  std::uint32_t first) {
  if (reader.drops_root && !DropRoot()) {
    std::fprintf(stderr, "machine_hive_bench: cannot drop root\n");
    return false;
  }
  for (int device = 0; device < kDevices; ++device) g_paths.push_back(DevicePath(device));
  // Before the first registry call, as an application's mappings are there before it reads.
  if (!MapPages(process.extra_mappings)) {
    std::fprintf(stderr, "machine_hive_bench: cannot map %d pages\n", process.extra_mappings);
    return false;
  }
  const long mappings = CountMappings();
  if (process.extra_mappings > 0 && mappings < kLeastMappings) {
    std::fprintf(stderr, "machine_hive_bench: the %s %s reader holds %ld mappings, not %ld\n",
                 process.name, reader.name, mappings, kLeastMappings);
    return false;
  }
  // The pipe carries any number by name; the parent prints the count with the figures.
  const std::string side = std::string(process.name) + "/" + reader.name;
  orvanta::bench::ReportTime(out, "mappings/" + side, static_cast<double>(mappings));
  if (MayWrite() == reader.drops_root) {
    std::fprintf(stderr, "machine_hive_bench: the %s reader %s write the machine hive\n",
                 reader.name, reader.drops_root ? "may" : "may not");
    return false;
  }
  if (process.extra_mappings == 0) {
    benchmark::RegisterBenchmark(("same/" + side).c_str(), BM_Same)->MinTime(0.2);
    benchmark::RegisterBenchmark(("many/" + side).c_str(), BM_Many)->MinTime(0.2);
    orvanta::bench::PipeReporter reporter(out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  return TimeFirstReads(out, "commit/" + side, writer, first);
}

// --- the publish figure, in a child that stays root ---

bool MeasureWrites(FILE* out) {
  struct Target {
    HKEY root;
    const char* name;
    HKEY key = nullptr;
  } targets[] = {{HKEY_LOCAL_MACHINE, "write/machine"}, {HKEY_CURRENT_USER, "write/user"}};
  const std::wstring path = DevicePath(kWriteProbe);
  for (Target& target : targets) {
    if (RegOpenKeyExW(target.root, path.c_str(), 0, KEY_SET_VALUE, &target.key) != ERROR_SUCCESS) {
      return false;
    }
  }
  bool ok = true;
  // The hives take turns, each first in every other pair; the first pair only warms up.
  for (int i = 0; i <= kWrites && ok; ++i) {
    std::vector<BYTE> data = ChangedText(kWriteProbe, static_cast<std::uint32_t>(i));
    for (int turn = 0; turn < 2 && ok; ++turn) {
      Target& target = targets[(i + turn) % 2];
      auto start = Clock::now();
      ok = RegSetValueExW(target.key, kValueName, 0, REG_SZ, data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
      std::chrono::duration<double> took = Clock::now() - start;
      if (i > 0) orvanta::bench::ReportTime(out, target.name, took.count());
    }
  }
  for (Target& target : targets) RegCloseKey(target.key);
  return ok;
}

// --- in the parent ---

std::uintmax_t FileBytes(const std::filesystem::path& file) {
  std::error_code error;
  std::uintmax_t bytes = std::filesystem::file_size(file, error);
  return error ? 0 : bytes;
}

// The bytes of the files in `folder` that readers who may not write the hive open, found by how
// their names start rather than by one name, which the way of publishing decides.
std::uintmax_t PublishedBytes(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator file(folder, error), end; !error && file != end;
       file.increment(error)) {
    std::string name = file->path().filename().string();
    if (name.starts_with("published") || name.starts_with("snapshot")) {
      bytes += FileBytes(file->path());
    }
  }
  return bytes;
}

// The mappings that `reader` held in `process`, as it reported them.
long Mappings(const Times& times, const Process& process, const Reader& reader) {
  return std::lround(
      orvanta::bench::Median(times, std::string("mappings/") + process.name + "/" + reader.name));
}

// One round of the readers, each in a child of its own and in turn; `change` counts the writer's.
bool RunRound(Times& times, const Writer& writer, bool with_user, std::uint32_t* change) {
  for (const Process& process : kProcesses) {
    for (const Reader& reader : kReaders) {
      if (reader.drops_root && !with_user) continue;
      std::uint32_t first = *change;
      *change += kCommits;
      if (!orvanta::bench::RunInChild(times, [&](FILE* out) {
            return MeasureReads(out, reader, process, writer, first);
          })) {
        std::fprintf(stderr, "machine_hive_bench: the %s %s reader failed\n", process.name,
                     reader.name);
        return false;
      }
    }
  }
  return true;
}

// One row of the reads table: the getter of `figure` as root and as the user, and user / root
// judged against `target`.
void PrintRow(const Times& times, const std::string& what, const std::string& figure, double target,
              bool with_user) {
  double root = orvanta::bench::Median(times, figure + "/root");
  double user = orvanta::bench::Median(times, figure + "/user");
  std::printf("%-27s %9.3f us", what.c_str(), root * 1e6);
  if (!with_user || root <= 0 || user <= 0) {
    std::printf(" %12s\n", "not measured");
    return;
  }
  double ratio = user / root;
  std::printf(" %9.3f us %10.2f  (target <= %.1f) %s\n", user * 1e6, ratio, target,
              ratio <= target ? "met" : "MISSED");
}

void PrintReads(const Times& times, bool with_user) {
  constexpr double kReadTarget = 1.2;
  constexpr double kCommitTarget = 5;
  const Reader& root = kReaders[0];
  const Reader& user = kReaders[1];
  std::printf("\nmachine hive reads, time a getter (open, query size, query data, close)\n");
  std::printf("%-27s %12s %12s %10s\n", "", "root (live)", "user (copy)", "user/root");
  PrintRow(times, "the same setting again", "same/small", kReadTarget, with_user);
  PrintRow(times, "2,000 settings in turn", "many/small", kReadTarget, with_user);
  std::printf("first call after a commit, in a process of\n");
  for (const Process& process : kProcesses) {
    std::string what = "  " + std::to_string(Mappings(times, process, root)) + " mappings";
    PrintRow(times, what, std::string("commit/") + process.name, kCommitTarget, with_user);
  }
  if (!with_user) return;
  const Process& small = kProcesses[0];
  const Process& mapped = kProcesses[1];
  double few = orvanta::bench::Median(times, "commit/small/user");
  double many = orvanta::bench::Median(times, "commit/mapped/user");
  if (few <= 0 || many <= 0) return;
  std::printf(
      "user's first call after a commit, %ld mappings / %ld: %.2f "
      "(its cost must not grow with mappings)\n",
      Mappings(times, mapped, user), Mappings(times, small, user), many / few);
}

void PrintWrites(const Times& times) {
  constexpr double kTarget = 3;
  double machine = orvanta::bench::Median(times, "write/machine");
  double user = orvanta::bench::Median(times, "write/user");
  std::printf("\nRegSetValueExW of one value, %d devices in the hive (median of %d writes each)\n",
              kDevices, kWrites);
  if (machine <= 0 || user <= 0) {
    std::printf("  not measured\n");
    return;
  }
  double ratio = machine / user;
  std::printf("%-27s %9.2f ms\n", "machine hive (publishes)", machine * 1e3);
  std::printf("%-27s %9.2f ms\n", "user hive", user * 1e3);
  std::printf("%-27s %9.2f  (target <= %.1f) %s\n", "machine / user", ratio, kTarget,
              ratio <= kTarget ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  orvanta::bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "machine_hive_bench: cannot make a temporary store\n");
    return 1;
  }
  const bool with_user = geteuid() == 0;
  if (with_user) {
    // The user who may not write the hive must still reach its folder.
    for (const std::filesystem::path& folder : {store.root(), store.root() / "registry"}) {
      if (chmod(folder.c_str(), 0755) != 0) {
        std::fprintf(stderr, "machine_hive_bench: cannot open %s to other users\n", folder.c_str());
        return 1;
      }
    }
  } else {
    std::printf("not run as root: the reader who may not write the machine hive is skipped\n");
  }

  Times times;
  if (!orvanta::bench::RunInChild(times, [](FILE*) { return WriteDevices(); })) {
    std::fprintf(stderr, "machine_hive_bench: cannot write the devices\n");
    return 1;
  }
  const std::filesystem::path machine = store.root() / "registry" / "machine";
  std::printf("machine hive: data.mdb %.1f MB, published copies %.1f MB\n",
              static_cast<double>(FileBytes(machine / "data.mdb")) / 1e6,
              static_cast<double>(PublishedBytes(machine)) / 1e6);

  Writer writer;
  if (!StartWriter(&writer)) {
    std::fprintf(stderr, "machine_hive_bench: cannot start the writer\n");
    return 1;
  }
  std::printf("running %d rounds of the readers in turn\n", kRounds);
  std::fflush(stdout);
  bool ok = true;
  std::uint32_t change = 0;
  for (int round = 0; round < kRounds && ok; ++round) {
    ok = RunRound(times, writer, with_user, &change);
  }
  if (!StopWriter(writer) || !ok) {
    std::fprintf(stderr, "machine_hive_bench: the read figures failed\n");
    return 1;
  }
  if (!orvanta::bench::RunInChild(times, MeasureWrites)) {
    std::fprintf(stderr, "machine_hive_bench: the write figure failed\n");
    return 1;
  }
  benchmark::Shutdown();
  PrintReads(times, with_user);
  PrintWrites(times);
  return 0;
}
