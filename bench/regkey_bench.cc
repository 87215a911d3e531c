// The key object against raw LMDB: two figures, each a ratio of two times measured in one run.
//
//   getter   the typical getter path: a CKRegKey for the user root and "Global" without the
//            create flag, then ReadInt of a stored value; against one mdb_get of a record of the
//            same size in a read transaction that is already open
//   names    GetSubkeyNames of a key with 10,000 sub-keys against one with 100, time per name,
//            each listing read from the hive; "renames", the unchanged keys listed again
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/bench_support.h"
#include "orvanta/regkey.h"
#include "platform/registry.h"

namespace {

constexpr DWORD kWideCount = 10000;
constexpr DWORD kNarrowCount = 100;
constexpr const wchar_t* kWidePath = L"Bench\\Wide";
constexpr const wchar_t* kNarrowPath = L"Bench\\Narrow";
constexpr const wchar_t* kValueName = L"MS Peak Detector Type";

orvanta::bench::RawLmdb* g_raw = nullptr;
std::vector<std::string> g_raw_keys;

// One create per sub-key, each its own durable commit, as callers of the store make them.
bool FillSubKeys(const wchar_t* path, DWORD count) {
  CKRegKey parent(HKEY_CURRENT_USER, path, 1, 0);
  if (!parent.IsValid()) return false;
  for (DWORD i = 0; i < count; ++i) {
    std::wstring name = L"Channel " + std::to_wstring(10000 + i);
    CKRegKey child(parent, name.c_str(), 1, 0);
    if (!child.IsValid()) return false;
  }
  return true;
}

bool SetUp(const orvanta::bench::TempStore& store) {
  auto started = std::chrono::steady_clock::now();
  CKRegKey global(HKEY_CURRENT_USER, L"Global", 1, 0);
  if (!global.WriteInt(kValueName, 1)) return false;
  if (!FillSubKeys(kNarrowPath, kNarrowCount) || !FillSubKeys(kWidePath, kWideCount)) return false;
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("fixture: %u sub-keys created one commit each in %.1f s\n",
              static_cast<unsigned>(kWideCount + kNarrowCount), took.count());
  static orvanta::bench::RawLmdb raw(store.root() / "raw");
  g_raw = &raw;
  std::string key = raw.PutText(5, u"MS Peak Detector Type", u"1");
  if (key.empty()) return false;
  g_raw_keys = {key};
  return true;
}

void BM_Getter(benchmark::State& state) {
  for (auto _ : state) {
    CKRegKey key(HKEY_CURRENT_USER, L"Global", 0, 0);
    int value = 0;
    if (!key.ReadInt(kValueName, &value) || value != 1) {
      state.SkipWithError("the getter path failed");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
}

void BM_RawGet(benchmark::State& state) { g_raw->TimeGets(state, g_raw_keys); }

// With `changed`, a write (not timed) before each listing retires the listings that the store
// keeps, so that each one reads its names from the hive.
void ListNames(benchmark::State& state, const wchar_t* path, DWORD count, bool changed) {
  CKRegKey touch(HKEY_CURRENT_USER, L"Bench\\Touch", 1, 0);
  int turn = 0;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      bool written = touch.WriteInt(L"Turn", turn ^= 1) != 0;
      state.ResumeTiming();
      if (!written) {
        state.SkipWithError("the change before a listing failed");
        break;
      }
    }
    CKRegKey key(HKEY_CURRENT_USER, path, 0, 0);
    CStringArray names;
    if (!key.GetSubkeyNames(names) || names.GetSize() != count) {
      state.SkipWithError("listing failed or found the wrong number of sub-keys");
      break;
    }
    benchmark::DoNotOptimize(names.GetData());
  }
}

void BM_NamesWide(benchmark::State& state) { ListNames(state, kWidePath, kWideCount, true); }
void BM_NamesNarrow(benchmark::State& state) { ListNames(state, kNarrowPath, kNarrowCount, true); }
void BM_RenamesWide(benchmark::State& state) { ListNames(state, kWidePath, kWideCount, false); }
void BM_RenamesNarrow(benchmark::State& state) {
  ListNames(state, kNarrowPath, kNarrowCount, false);
}

struct Registration {
  const char* name;
  void (*function)(benchmark::State&);
  double min_time;
  benchmark::TimeUnit unit;
};

void Register() {
  const Registration registrations[] = {
      {"BM_Getter", BM_Getter, 0.2, benchmark::kNanosecond},
      {"BM_RawGet", BM_RawGet, 0.2, benchmark::kNanosecond},
      // Each changed listing waits for a durable commit first (not timed).
      {"BM_NamesWide", BM_NamesWide, 0.05, benchmark::kMicrosecond},
      {"BM_NamesNarrow", BM_NamesNarrow, 0.02, benchmark::kMicrosecond},
      {"BM_RenamesWide", BM_RenamesWide, 0.3, benchmark::kMicrosecond},
      {"BM_RenamesNarrow", BM_RenamesNarrow, 0.3, benchmark::kMicrosecond},
  };
  for (const Registration& r : registrations) {
    benchmark::RegisterBenchmark(r.name, r.function)
        ->MinTime(r.min_time)
        ->Repetitions(5)
        ->Unit(r.unit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  orvanta::bench::TempStore store;
  if (!store.ok() || !SetUp(store)) {
    std::fprintf(stderr, "regkey_bench: cannot set up the fixture\n");
    return 1;
  }
  Register();
  orvanta::bench::CollectingReporter reporter;
  if (int status = orvanta::bench::RunBenchmarks(argc, argv, reporter)) return status;
  orvanta::bench::PrintRatio("getter", reporter.Median("BM_Getter"), reporter.Median("BM_RawGet"),
                             25.0, "CKRegKey(HKCU, \"Global\") + ReadInt / mdb_get");
  orvanta::bench::PrintRatio("names", reporter.Median("BM_NamesWide") / kWideCount,
                             reporter.Median("BM_NamesNarrow") / kNarrowCount, 1.5,
                             "GetSubkeyNames per name, 10,000 sub-keys / 100, read from the hive");
  orvanta::bench::PrintRatio("renames", reporter.Median("BM_RenamesWide") / kWideCount,
                             reporter.Median("BM_RenamesNarrow") / kNarrowCount, 1.5,
                             "the same, the unchanged keys listed again");
  return 0;
}
