// The settings functions against their baselines: two figures, each a ratio of two times
// measured in one run.
//
//   peak     GetOrvantaMSPeakDetectionType with a stored value, against one mdb_get of a record
//            of the same size in a read transaction that is already open (on a raw environment of
//            its own, since LMDB forbids opening the store's hive a second time)
//   version  GetOrvantaVersionString once its cache is filled, against a call of an empty
//            exported function that the compiler may not inline
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "orvanta/regkey.h"
#include "orvanta/settings.h"

// The version baseline: a call that does nothing, made the way a call into the library is made.
extern "C" __attribute__((noinline, visibility("default"))) void OrvantaBenchEmptyCall() {
  asm volatile("");
}

namespace {

orvanta::bench::RawLmdb* g_raw = nullptr;
std::vector<std::string> g_raw_keys;

bool SetUp(const orvanta::bench::TempStore& store) {
  if (SetOrvantaMSPeakDetectionType(kPeakDetectionAlgorithm2) != 1) return false;
  CKRegKey global(HKEY_LOCAL_MACHINE, L"Global", 1, 0);
  if (!global.WriteStr(L"Version", L"4.2.0.1234")) return false;
  if (GetOrvantaVersionString() != L"4.2.0.1234") return false;
  static orvanta::bench::RawLmdb raw(store.root() / "raw");
  g_raw = &raw;
  std::string key = raw.PutText(5, u"MS Peak Detector Type", u"2");
  if (key.empty()) return false;
  g_raw_keys = {key};
  return true;
}

void BM_PeakDetectionType(benchmark::State& state) {
  for (auto _ : state) {
    ePeakDetectionAlgorithm type = kPeakDetectionAlgorithm1;
    if (GetOrvantaMSPeakDetectionType(type) != 1 || type != kPeakDetectionAlgorithm2) {
      state.SkipWithError("the getter did not read the stored type");
      break;
    }
    benchmark::DoNotOptimize(type);
  }
}

void BM_RawGet(benchmark::State& state) { g_raw->TimeGets(state, g_raw_keys); }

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

void Register() {
  struct Registration {
    const char* name;
    void (*function)(benchmark::State&);
  } const registrations[] = {
      {"BM_PeakDetectionType", BM_PeakDetectionType},
      {"BM_RawGet", BM_RawGet},
      {"BM_VersionString", BM_VersionString},
      {"BM_EmptyCall", BM_EmptyCall},
  };
  for (const Registration& r : registrations) {
    benchmark::RegisterBenchmark(r.name, r.function)
        ->MinTime(0.2)
        ->Repetitions(5)
        ->Unit(benchmark::kNanosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  orvanta::bench::TempStore store;
  if (!store.ok() || !SetUp(store)) {
    std::fprintf(stderr, "settings_bench: cannot set up the fixture\n");
    return 1;
  }
  Register();
  orvanta::bench::CollectingReporter reporter;
  if (int status = orvanta::bench::RunBenchmarks(argc, argv, reporter)) return status;
  orvanta::bench::PrintRatio("peak", reporter.Median("BM_PeakDetectionType"),
                             reporter.Median("BM_RawGet"), 25.0,
                             "GetOrvantaMSPeakDetectionType / mdb_get");
  orvanta::bench::PrintRatio("version", reporter.Median("BM_VersionString"),
                             reporter.Median("BM_EmptyCall"), 2.0,
                             "GetOrvantaVersionString after its first call / empty call");
  return 0;
}
