// The registry store against raw LMDB: three figures, each a ratio of two times measured in the
// same run, because absolute times on our build machines move from run to run.
//
//   read   open + query size + query data + close of a REG_SZ on a four-level path, against one
//          mdb_get of a record of the same size in a read transaction that is already open
//   list   listing sub-keys by index, time per name: 10,000 sub-keys against 100, each listing
//          read from the hive (a change before each one retires the listings the store keeps);
//          and "relist", the same keys listed again unchanged
//   write  RegSetValueExW of a small REG_SZ (a durable commit), against a raw LMDB write
//          transaction putting a record of the same size, with the store's flags; the two are
//          made in turns and the figure is the ratio of their medians
//
// Everything lives in a fresh temporary folder that is removed at the end; ORVANTA_REGISTRY points
// the store there before its first call, so the user's own hives are never opened.
#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/support/bench_support.h"
#include "platform/registry.h"
#include "platform/store/records.h"

namespace {

namespace store = orvanta::store;

constexpr const wchar_t* kGlobalPath = L"Software\\Kelvane\\Orvanta\\Global";
constexpr const wchar_t* kReadName = L"MS Peak Detector Type";
constexpr std::u16string_view kReadName16 = u"MS Peak Detector Type";
constexpr const wchar_t* kWriteName = L"Last Bench Write";
constexpr std::u16string_view kWriteName16 = u"Last Bench Write";
constexpr const wchar_t* kWidePath = L"Software\\Kelvane\\Bench\\Wide";
constexpr const wchar_t* kNarrowPath = L"Software\\Kelvane\\Bench\\Narrow";
constexpr DWORD kWideCount = 10000;
constexpr DWORD kNarrowCount = 100;

// Raw baselines use an id of the same width as the store's; its value does not change any size.
constexpr std::uint64_t kBaselineKeyId = 5;

// UTF-16LE bytes of `text` with its terminator: the stored form of a REG_SZ.
std::string SzBytes(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  out.append(2, '\0');
  return out;
}

const BYTE* AsBytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// Two values of the same size, written in turn so that every write changes the stored data.
const std::string kReadData = SzBytes(u"1");
const std::string kWriteData[2] = {SzBytes(u"1234"), SzBytes(u"4321")};

struct Fixture {
  orvanta::bench::TempStore* store = nullptr;
  MDB_env* read_env = nullptr;
  MDB_dbi read_db = 0;
  MDB_env* write_env = nullptr;
  MDB_dbi write_db = 0;
};
Fixture g_fixture;

// A raw environment opened as the store opens its hives: MDB_NOTLS, default (full) sync.
bool OpenRawEnvironment(const std::filesystem::path& folder, MDB_env** env, MDB_dbi* db) {
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (error) return false;
  if (mdb_env_create(env) != 0) return false;
  mdb_env_set_maxdbs(*env, 4);
  mdb_env_set_mapsize(*env, std::size_t{1} << 30);
  if (mdb_env_open(*env, folder.c_str(), MDB_NOTLS, 0600) != 0) return false;
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(*env, nullptr, 0, &txn) != 0) return false;
  if (mdb_dbi_open(txn, nullptr, 0, db) != 0) {
    mdb_txn_abort(txn);
    return false;
  }
  return mdb_txn_commit(txn) == 0;
}

bool PutRaw(MDB_env* env, MDB_dbi db, std::u16string_view name, const std::string& data) {
  store::IndexKey key(store::Table::kValues, kBaselineKeyId, name);
  std::string record = store::EncodeValueRecord(REG_SZ, name, data.data(), data.size());
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v{record.size(), record.data()};
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(env, nullptr, 0, &txn) != 0) return false;
  if (mdb_put(txn, db, &k, &v, 0) != 0) {
    mdb_txn_abort(txn);
    return false;
  }
  return mdb_txn_commit(txn) == 0;
}

bool CreateKey(HKEY parent, const wchar_t* path, HKEY* result) {
  return RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         result, nullptr) == ERROR_SUCCESS;
}

bool SetSz(HKEY key, const wchar_t* name, const std::string& data) {
  return RegSetValueExW(key, name, 0, REG_SZ, AsBytes(data), static_cast<DWORD>(data.size())) ==
         ERROR_SUCCESS;
}

std::wstring SubKeyName(DWORD i) {
  wchar_t name[32];
  std::swprintf(name, sizeof name / sizeof name[0], L"Channel %05u", static_cast<unsigned>(i));
  return name;
}

// One create per sub-key through the registry functions, each its own durable commit: slow, but
// the hive is then exactly what callers of the store make.
bool FillSubKeys(const wchar_t* path, DWORD count) {
  HKEY parent = nullptr;
  if (!CreateKey(HKEY_CURRENT_USER, path, &parent)) return false;
  bool ok = true;
  for (DWORD i = 0; i < count && ok; ++i) {
    HKEY child = nullptr;
    ok = CreateKey(parent, SubKeyName(i).c_str(), &child) && RegCloseKey(child) == ERROR_SUCCESS;
  }
  return RegCloseKey(parent) == ERROR_SUCCESS && ok;
}

bool SetUp() {
  std::filesystem::path root = g_fixture.store->root();
  std::filesystem::path registry = root / "registry";

  auto started = std::chrono::steady_clock::now();
  HKEY global = nullptr;
  if (!CreateKey(HKEY_CURRENT_USER, kGlobalPath, &global)) return false;
  bool ok = SetSz(global, kReadName, kReadData) && SetSz(global, kWriteName, kWriteData[0]);
  if (RegCloseKey(global) != ERROR_SUCCESS || !ok) return false;
  if (!FillSubKeys(kNarrowPath, kNarrowCount) || !FillSubKeys(kWidePath, kWideCount)) return false;
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("fixture: %u sub-keys created one commit each in %.1f s\n",
              static_cast<unsigned>(kWideCount + kNarrowCount), took.count());

  // The store must have made its hive here, not anywhere else.
  std::error_code error;
  if (!std::filesystem::exists(registry / "user" / "data.mdb", error)) return false;

  if (!OpenRawEnvironment(root / "raw-read", &g_fixture.read_env, &g_fixture.read_db) ||
      !PutRaw(g_fixture.read_env, g_fixture.read_db, kReadName16, kReadData) ||
      !PutRaw(g_fixture.read_env, g_fixture.read_db, kWriteName16, kWriteData[0])) {
    return false;
  }
  return OpenRawEnvironment(root / "raw-write", &g_fixture.write_env, &g_fixture.write_db) &&
         PutRaw(g_fixture.write_env, g_fixture.write_db, kReadName16, kReadData) &&
         PutRaw(g_fixture.write_env, g_fixture.write_db, kWriteName16, kWriteData[0]);
}

void TearDown() {
  if (g_fixture.read_env != nullptr) mdb_env_close(g_fixture.read_env);
  if (g_fixture.write_env != nullptr) mdb_env_close(g_fixture.write_env);
}

// --- read ---

void BM_StoreRead(benchmark::State& state) {
  BYTE buffer[64];
  for (auto _ : state) {
    HKEY key = nullptr;
    DWORD type = 0, size = 0;
    DWORD capacity = sizeof buffer;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kGlobalPath, 0, KEY_READ, &key) != ERROR_SUCCESS ||
        RegQueryValueExW(key, kReadName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        RegQueryValueExW(key, kReadName, nullptr, &type, buffer, &capacity) != ERROR_SUCCESS ||
        RegCloseKey(key) != ERROR_SUCCESS || size != kReadData.size()) {
      state.SkipWithError("store read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_RawGet(benchmark::State& state) {
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(g_fixture.read_env, nullptr, MDB_RDONLY, &txn) != 0) {
    state.SkipWithError("cannot begin a read transaction");
    return;
  }
  store::IndexKey key(store::Table::kValues, kBaselineKeyId, kReadName16);
  for (auto _ : state) {
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    MDB_val v;
    if (mdb_get(txn, g_fixture.read_db, &k, &v) != 0) {
      state.SkipWithError("mdb_get failed");
      break;
    }
    benchmark::DoNotOptimize(v);
  }
  mdb_txn_abort(txn);
}

// Not a figure: one renewed read transaction per lookup, as the store makes one per call. Shows
// how much of the read figure the transaction itself costs.
void BM_RawRenewGet(benchmark::State& state) {
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(g_fixture.read_env, nullptr, MDB_RDONLY, &txn) != 0) {
    state.SkipWithError("cannot begin a read transaction");
    return;
  }
  mdb_txn_reset(txn);
  store::IndexKey key(store::Table::kValues, kBaselineKeyId, kReadName16);
  for (auto _ : state) {
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    MDB_val v;
    if (mdb_txn_renew(txn) != 0 || mdb_get(txn, g_fixture.read_db, &k, &v) != 0) {
      state.SkipWithError("renew or mdb_get failed");
      break;
    }
    benchmark::DoNotOptimize(v);
    mdb_txn_reset(txn);
  }
  mdb_txn_abort(txn);
}

// --- list ---

// A fresh handle per iteration. With `changed`, a write (not timed) before each listing retires
// every listing the store keeps, so that each one reads all its names from the hive; without it,
// listings of the unchanged key are shared, as a program's repeated listings are.
void ListSubKeys(benchmark::State& state, const wchar_t* path, DWORD count, bool changed) {
  wchar_t name[256];
  HKEY touch = nullptr;
  if (changed && RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Kelvane\\Bench\\Touch", 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &touch,
                                 nullptr) != ERROR_SUCCESS) {
    state.SkipWithError("cannot open the key that changes the hive");
    return;
  }
  std::size_t turn = 0;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      bool written = SetSz(touch, kWriteName, kWriteData[turn ^= 1]);
      state.ResumeTiming();
      if (!written) {
        state.SkipWithError("the change before a listing failed");
        break;
      }
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
      state.SkipWithError("cannot open the listed key");
      break;
    }
    DWORD index = 0;
    LONG status = ERROR_SUCCESS;
    for (;; ++index) {
      DWORD length = sizeof name / sizeof name[0];
      status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) break;
      benchmark::DoNotOptimize(name);
    }
    if (RegCloseKey(key) != ERROR_SUCCESS || status != ERROR_NO_MORE_ITEMS || index != count) {
      state.SkipWithError("listing failed or found the wrong number of sub-keys");
      break;
    }
  }
  if (touch != nullptr) RegCloseKey(touch);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

void BM_ListWide(benchmark::State& state) { ListSubKeys(state, kWidePath, kWideCount, true); }
void BM_ListNarrow(benchmark::State& state) { ListSubKeys(state, kNarrowPath, kNarrowCount, true); }
void BM_RelistWide(benchmark::State& state) { ListSubKeys(state, kWidePath, kWideCount, false); }
void BM_RelistNarrow(benchmark::State& state) {
  ListSubKeys(state, kNarrowPath, kNarrowCount, false);
}

// --- write ---

// Durable commits wait for the disk, whose speed swings from one moment to the next. So the two
// sides of the write figure are measured in turns, one store write then one raw write, each timed
// on its own; the figure is the ratio of their medians.
std::vector<double> g_store_write_seconds;
std::vector<double> g_raw_write_seconds;

bool RawWrite(const std::string& record) {
  store::IndexKey key(store::Table::kValues, kBaselineKeyId, kWriteName16);
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v{record.size(), const_cast<char*>(record.data())};
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(g_fixture.write_env, nullptr, 0, &txn) != 0) return false;
  if (mdb_put(txn, g_fixture.write_db, &k, &v, 0) != 0) {
    mdb_txn_abort(txn);
    return false;
  }
  return mdb_txn_commit(txn) == 0;
}

// The store's writes go to the user hive: a machine-hive write also publishes the hive for its
// readers, which bench/machine_hive_bench measures.
void BM_WriteInTurns(benchmark::State& state) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGlobalPath, 0, KEY_READ | KEY_WRITE, &key) !=
      ERROR_SUCCESS) {
    state.SkipWithError("cannot open the key to write");
    return;
  }
  const std::string records[2] = {
      store::EncodeValueRecord(REG_SZ, kWriteName16, kWriteData[0].data(), kWriteData[0].size()),
      store::EncodeValueRecord(REG_SZ, kWriteName16, kWriteData[1].data(), kWriteData[1].size())};
  std::size_t turn = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    turn ^= 1;
    auto start = Clock::now();
    bool stored = SetSz(key, kWriteName, kWriteData[turn]);
    auto middle = Clock::now();
    bool raw = RawWrite(records[turn]);
    auto end = Clock::now();
    if (!stored || !raw) {
      state.SkipWithError("a write failed");
      break;
    }
    g_store_write_seconds.push_back(std::chrono::duration<double>(middle - start).count());
    g_raw_write_seconds.push_back(std::chrono::duration<double>(end - middle).count());
  }
  RegCloseKey(key);
}

void Register() {
  // Pairs are repeated and their repetitions interleaved (see main), so that a slow spell of the
  // machine or the disk falls on both sides of a ratio; medians then drop the outliers.
  constexpr int kRepetitions = 5;
  benchmark::RegisterBenchmark("BM_StoreRead", BM_StoreRead)
      ->MinTime(0.2)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("BM_RawGet", BM_RawGet)
      ->MinTime(0.2)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("BM_RawRenewGet", BM_RawRenewGet)
      ->MinTime(0.2)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kNanosecond);
  // Each changed listing waits for a durable commit first (not timed): a short measured time
  // keeps the run short.
  struct Listing {
    const char* name;
    void (*function)(benchmark::State&);
    double min_time;
  } const listings[] = {{"BM_ListWide", BM_ListWide, 0.05},
                        {"BM_ListNarrow", BM_ListNarrow, 0.02},
                        {"BM_RelistWide", BM_RelistWide, 0.3},
                        {"BM_RelistNarrow", BM_RelistNarrow, 0.3}};
  for (const Listing& listing : listings) {
    benchmark::RegisterBenchmark(listing.name, listing.function)
        ->MinTime(listing.min_time)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMicrosecond);
  }
  // A fixed count keeps the run short: every iteration is two durable commits.
  benchmark::RegisterBenchmark("BM_WriteInTurns", BM_WriteInTurns)
      ->Iterations(300)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  orvanta::bench::TempStore store;
  g_fixture.store = &store;
  if (!store.ok() || !SetUp()) {
    std::fprintf(stderr, "store_bench: cannot set up the fixture\n");
    TearDown();
    return 1;
  }
  Register();
  orvanta::bench::CollectingReporter reporter;
  if (int status = orvanta::bench::RunBenchmarks(argc, argv, reporter)) return status;

  using orvanta::bench::PrintRatio;
  PrintRatio("read", reporter.Median("BM_StoreRead"), reporter.Median("BM_RawGet"), 8.0,
             "open+query size+query data+close / mdb_get");
  PrintRatio("list", reporter.Median("BM_ListWide") / kWideCount,
             reporter.Median("BM_ListNarrow") / kNarrowCount, 1.5,
             "per name, 10,000 sub-keys / 100 sub-keys, each listing read from the hive");
  PrintRatio("relist", reporter.Median("BM_RelistWide") / kWideCount,
             reporter.Median("BM_RelistNarrow") / kNarrowCount, 1.5,
             "the same, listing the unchanged keys again through new handles");
  double renewed = reporter.Median("BM_RawRenewGet");
  if (renewed > 0) {
    std::printf("  (info: renew + mdb_get + reset %.3g us, a store read %.1f of them)\n",
                renewed * 1e6, reporter.Median("BM_StoreRead") / renewed);
  }
  PrintRatio("write", orvanta::bench::Median(g_store_write_seconds),
             orvanta::bench::Median(g_raw_write_seconds), 1.3,
             "RegSetValueExW / raw write transaction, medians of writes made in turns");
  TearDown();
  return 0;
}
