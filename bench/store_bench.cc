// The registry store against raw LMDB in a copy of the same hive (bench/support/bench_hive.h,
// about 23,000 records); each figure a ratio of two times measured in one run.
//
//   read    open + query size + query data + close of a REG_SZ, on the three read paths of
//           bench/support/read_paths.h: "read", "read-many", "read-commit"
//   list    listing sub-keys by index right after another process's commit, time per name:
//           100,000 sub-keys against 1,000, each in a hive of its own; "relist", the unchanged
//           keys listed again through new handles
//   write   RegSetValueExW of a small REG_SZ in the hive (a durable commit), against a raw write
//           transaction putting the same record in the copy; the two are made in turns and the
//           figure is the ratio of their medians
//
// Every hive is written by a child process and measured in another, with another process as the
// writer that commits between calls; the user hive, since a machine-hive write also publishes,
// which bench/machine_hive_bench measures.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_hive.h"
#include "bench/support/bench_support.h"
#include "bench/support/listing_hives.h"
#include "bench/support/other_writer.h"
#include "bench/support/read_paths.h"
#include "bench/support/writes_in_turns.h"
#include "platform/registry.h"

namespace {

namespace bench = orvanta::bench;

constexpr int kListingRounds = 5;
constexpr int kListingsPerRound = 20;

struct Setting {
  std::wstring path;  // below the root
  std::wstring name;
  std::vector<BYTE> data;
};

Setting MakeSetting(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  return {bench::FullPath(path), name, bench::SzBytes(text)};
}

// The registry calls of a getter: open, query the size, query the data, close.
bool Read(const Setting& setting) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, setting.path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  BYTE buffer[128];
  DWORD type = 0;
  DWORD size = 0;
  DWORD capacity = sizeof buffer;
  bool ok = RegQueryValueExW(key, setting.name.c_str(), nullptr, &type, nullptr, &size) ==
                ERROR_SUCCESS &&
            RegQueryValueExW(key, setting.name.c_str(), nullptr, &type, buffer, &capacity) ==
                ERROR_SUCCESS &&
            size == setting.data.size();
  benchmark::DoNotOptimize(buffer);
  return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

// Lists the key's sub-keys by index through a new handle.
bool List(int count) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, bench::FullPath(bench::kListedPath).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  wchar_t name[256];
  DWORD index = 0;
  LONG status = ERROR_SUCCESS;
  for (;; ++index) {
    DWORD length = sizeof name / sizeof name[0];
    status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    benchmark::DoNotOptimize(name);
  }
  return RegCloseKey(key) == ERROR_SUCCESS && status == ERROR_NO_MORE_ITEMS &&
         index == static_cast<DWORD>(count);
}

// RegSetValueExW of the write figure's value on a key opened once, as a program that writes often
// keeps it.
bool Write(HKEY key, const std::wstring& text) {
  std::vector<BYTE> data = bench::SzBytes(text);
  return RegSetValueExW(key, bench::kWriteName, 0, REG_SZ, data.data(),
                        static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool MeasureFigures(FILE* out, const std::filesystem::path& raw_copy,
                    const bench::ReadFigure& read) {
  bench::OtherWriter writer;
  if (!writer.Start(bench::TouchWriter(HKEY_CURRENT_USER, raw_copy))) return false;
  bench::RawLmdb raw(raw_copy);
  raw.Describe("raw copy of the hive");
  if (!raw.ok() || !bench::RegisterReadPaths(read, raw, writer)) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, bench::FullPath(L"Global").c_str(), 0, KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  bench::RegisterWritesInTurns("write", raw,
                               [key](const std::wstring& text) { return Write(key, text); });
  bool ran = bench::RunRegistered(out);
  return RegCloseKey(key) == ERROR_SUCCESS && ran;
}

bool MeasureListing(FILE* out, int count, const std::filesystem::path& raw_copy) {
  bench::OtherWriter writer;
  if (!writer.Start(bench::TouchWriter(HKEY_CURRENT_USER, raw_copy))) return false;
  auto list = [count] { return List(count); };
  benchmark::RegisterBenchmark(bench::ListingName("list", count).c_str(),
                               [&writer, list](benchmark::State& state) {
                                 bench::TimeAfterChanges(state, writer, bench::kStoreChange, list);
                               })
      ->UseManualTime()
      ->Iterations(kListingsPerRound);
  benchmark::RegisterBenchmark(bench::ListingName("relist", count).c_str(),
                               [list](benchmark::State& state) {
                                 for (auto _ : state) {
                                   if (!list()) state.SkipWithError("the listing failed");
                                 }
                               })
      ->MinTime(0.1);
  return bench::RunRegistered(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeBenchmarks(argc, argv)) return 2;
  bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "store_bench: cannot make a temporary store\n");
    return 1;
  }
  bench::Times times;
  const bench::ListingHives hives(store);
  if (!hives.Write(times)) {
    std::fprintf(stderr, "store_bench: cannot write the hives\n");
    return 1;
  }
  std::vector<Setting> settings;
  for (int i = 0; i < bench::kSettings; ++i) {
    settings.push_back(
        MakeSetting(bench::SettingPath(i), bench::SettingName(i), bench::SettingText(i)));
  }
  const Setting typical = MakeSetting(L"Global", bench::kTypicalSetting, L"1");
  const bench::ReadFigure read{
      "read", [&typical] { return Read(typical); },
      [&settings](int i) { return Read(settings[static_cast<std::size_t>(i)]); }};
  const int figures_hive = bench::kSmallListing;
  if (!bench::RunInChildAt(
          times, hives.registry(figures_hive),
          [&](FILE* out) { return MeasureFigures(out, hives.raw_copy(figures_hive), read); }) ||
      !bench::RunListingRounds(times, hives, kListingRounds, [&](FILE* out, int listed) {
        return MeasureListing(out, listed, hives.raw_copy(listed));
      })) {
    std::fprintf(stderr, "store_bench: the figures failed\n");
    return 1;
  }
  benchmark::Shutdown();

  std::printf("\n");
  const double read_targets[3] = {3.0, 10.0, 2.0};
  bench::PrintReadPaths(times, read, read_targets);
  bench::PrintLinearity(times, "list", bench::AfterChanges, "list",
                        "RegEnumKeyExW per name after a commit, 100,000 sub-keys / 1,000");
  bench::PrintLinearity(times, "relist", nullptr, "relist",
                        "the same, the unchanged keys listed again through new handles");
  bench::PrintRatio("write", bench::Median(times, "write/store"), bench::Median(times, "write/raw"),
                    1.3, "RegSetValueExW / raw write transaction, medians of writes made in turns");
  return 0;
}
