// The settings functions against their baselines; each figure a ratio of two times measured in
// one run.
//
//   peak     GetOrvantaMSPeakDetectionType with a stored value, in a hive of an installation's size
//            (bench/support/bench_hive.h), on two of the read paths of bench/support/read_paths.h:
//            "peak", the same setting again, and "peak-commit", right after another process's
//            commit; against raw LMDB in a copy of the hive
//   version  GetOrvantaVersionString once its cache is filled, against a call of an empty
//            exported function that the compiler may not inline
//
// The hives are written by a child process and measured in another, with another process as the
// writer that commits between calls.
#include <cstdio>
#include <string>

#include "bench/support/bench_hive.h"
#include "bench/support/bench_support.h"
#include "bench/support/library_calls.h"
#include "bench/support/other_writer.h"
#include "bench/support/read_paths.h"
#include "orvanta/settings.h"

// The version baseline: a call that does nothing, made the way a call into the library is made.
extern "C" __attribute__((noinline, visibility("default"))) void OrvantaBenchEmptyCall() {
  asm volatile("");
}

namespace {

namespace bench = orvanta::bench;

void BM_VersionString(benchmark::State& state) {
  for (auto _ : state) {
    const CString& version = GetOrvantaVersionString();
    benchmark::DoNotOptimize(&version);
  }
}

void BM_EmptyCall(benchmark::State& state) {
  for (auto _ : state) {
    OrvantaBenchEmptyCall();
    benchmark::ClobberMemory();
  }
}

bool MeasureFigures(FILE* out, const std::filesystem::path& raw_copy,
                    const bench::ReadFigure& peak) {
  bench::OtherWriter writer;
  if (!writer.Start(bench::TouchWriter(HKEY_CURRENT_USER, raw_copy))) return false;
  bench::RawLmdb raw(raw_copy);
  if (!raw.ok() || GetOrvantaVersionString() != bench::kSystemVersion ||
      !bench::RegisterReadPaths(peak, raw, writer)) {
    return false;
  }
  bench::Repeated("version", BM_VersionString);
  bench::Repeated("empty-call", BM_EmptyCall);
  return bench::RunRegistered(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeBenchmarks(argc, argv)) return 2;
  bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "settings_bench: cannot make a temporary store\n");
    return 1;
  }
  const std::filesystem::path registry = store.root() / "registry";
  const std::filesystem::path raw_copy = store.root() / "raw";
  const bench::HiveShape shape{.devices = 20, .listed_names = 1000};
  const bench::ReadFigure peak{"peak", bench::ReadTypicalSetting, nullptr};
  bench::Times times;
  if (!bench::RunInChildAt(times, registry,
                           [&](FILE*) {
                             return bench::WriteHive(HKEY_CURRENT_USER, shape) &&
                                    bench::WriteHive(HKEY_LOCAL_MACHINE, shape);
                           }) ||
      !bench::CopyHive(registry / "user", raw_copy) ||
      !bench::RunInChildAt(times, registry,
                           [&](FILE* out) { return MeasureFigures(out, raw_copy, peak); })) {
    std::fprintf(stderr, "settings_bench: the figures failed\n");
    return 1;
  }
  benchmark::Shutdown();

  std::printf("\n");
  const double peak_targets[3] = {3.0, 10.0, 2.0};
  bench::PrintReadPaths(times, peak, peak_targets);
  bench::PrintRatio("version", bench::Median(times, "version"), bench::Median(times, "empty-call"),
                    2.0, "GetOrvantaVersionString after its first call / empty call");
  return 0;
}
