// The key object against raw LMDB in a copy of the same hive (bench/support/bench_hive.h, about
// 23,000 records); each figure a ratio of two times measured in one run.
//
//   getter   the typical getter, CKRegKey(HKEY_CURRENT_USER, path) + ReadStr, on the three read
//            paths of bench/support/read_paths.h: "getter", "getter-many", "getter-commit"
//   names    GetSubkeyNames of Bench\Wide (10,000 sub-keys) right after another process's
//            commit, against a cursor walk of its 10,000 records renewed after a raw commit;
//            "renames", the unchanged key listed again, against the walk in an open transaction
//   setter   CKRegKey(HKEY_CURRENT_USER, "Global") + WriteStr of a small text in the hive (a
//            durable commit), against a raw write transaction putting the same record in the
//            copy, made in turns (bench/support/writes_in_turns.h)
//   linear   GetSubkeyNames per name right after a commit: 100,000 sub-keys against 1,000, each
//            in a hive of its own, the two taking turns round after round
//
// Each hive is written by a child process; each measurement runs in another child, with another
// process as the writer that commits between calls.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_hive.h"
#include "bench/support/bench_support.h"
#include "bench/support/listing_hives.h"
#include "bench/support/other_writer.h"
#include "bench/support/read_paths.h"
#include "bench/support/writes_in_turns.h"
#include "orvanta/regkey.h"

namespace {

namespace bench = orvanta::bench;

constexpr int kListingRounds = 5;
constexpr int kListingsPerRound = 20;

struct Setting {
  std::wstring path;
  std::wstring name;
  CString text;
};

// The getter as settings code writes it: a key object without the create flag, then one read.
bool Getter(const Setting& setting) {
  CKRegKey key(HKEY_CURRENT_USER, setting.path.c_str(), 0, 0);
  CString text;
  return key.ReadStr(setting.name.c_str(), text) && text == setting.text;
}

bool ListNames(const wchar_t* path, int count) {
  CKRegKey key(HKEY_CURRENT_USER, path, 0, 0);
  CStringArray names;
  return key.GetSubkeyNames(names) && names.GetSize() == count;
}

bool MeasureFigures(FILE* out, const std::filesystem::path& raw_copy,
                    const bench::ReadFigure& getter) {
  bench::OtherWriter writer;
  if (!writer.Start(bench::TouchWriter(HKEY_CURRENT_USER, raw_copy))) return false;
  bench::RawLmdb raw(raw_copy);
  raw.Describe("raw copy of the hive");
  std::uint64_t wide = raw.KeyId(bench::FullPath(bench::kWidePath));
  if (!raw.ok() || wide == 0 || !bench::RegisterReadPaths(getter, raw, writer)) return false;

  auto walk = [&raw, wide] {
    return raw.Read(
        [&](MDB_txn* txn) { return raw.WalkSubKeys(txn, wide, nullptr) == bench::kWideNames; });
  };
  auto list_wide = [] { return ListNames(bench::kWidePath, bench::kWideNames); };
  bench::RegisterAfterChanges("names", writer, bench::kStoreChange, list_wide);
  bench::RegisterAfterChanges("raw-walk-commit", writer, bench::kRawChange, walk);
  bench::Repeated("renames", [&](benchmark::State& state) {
    for (auto _ : state) {
      if (!list_wide()) state.SkipWithError("the listing failed");
    }
  });
  bench::Repeated("raw-walk", [&](benchmark::State& state) {
    for (auto _ : state) {
      if (!walk()) state.SkipWithError("the raw walk failed");
    }
  });
  bench::RegisterWritesInTurns("setter", raw, [](const std::wstring& text) {
    CKRegKey key(HKEY_CURRENT_USER, L"Global", 0, 0);
    return key.WriteStr(bench::kWriteName, text.c_str()) != 0;
  });
  return bench::RunRegistered(out);
}

bool MeasureListing(FILE* out, int count, const std::filesystem::path& raw_copy) {
  bench::OtherWriter writer;
  if (!writer.Start(bench::TouchWriter(HKEY_CURRENT_USER, raw_copy))) return false;
  auto* listing = benchmark::RegisterBenchmark(
      bench::ListingName("listed", count).c_str(), [&writer, count](benchmark::State& state) {
        bench::TimeAfterChanges(state, writer, bench::kStoreChange,
                                [count] { return ListNames(bench::kListedPath, count); });
      });
  listing->UseManualTime()->Iterations(kListingsPerRound);
  return bench::RunRegistered(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeBenchmarks(argc, argv)) return 2;
  bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "regkey_bench: cannot make a temporary store\n");
    return 1;
  }
  bench::Times times;
  const bench::ListingHives hives(store);
  if (!hives.Write(times)) {
    std::fprintf(stderr, "regkey_bench: cannot write the hives\n");
    return 1;
  }

  std::vector<Setting> settings;
  for (int i = 0; i < bench::kSettings; ++i) {
    settings.push_back(
        {bench::SettingPath(i), bench::SettingName(i), bench::SettingText(i).c_str()});
  }
  const Setting typical{L"Global", bench::kTypicalSetting, L"1"};
  const bench::ReadFigure getter{
      "getter", [&typical] { return Getter(typical); },
      [&settings](int i) { return Getter(settings[static_cast<std::size_t>(i)]); }};
  // The main figures in the hive of about 23,000 records, the one with 1,000 listed sub-keys.
  const int figures_hive = bench::kSmallListing;
  if (!bench::RunInChildAt(
          times, hives.registry(figures_hive),
          [&](FILE* out) { return MeasureFigures(out, hives.raw_copy(figures_hive), getter); }) ||
      !bench::RunListingRounds(times, hives, kListingRounds, [&](FILE* out, int listed) {
        return MeasureListing(out, listed, hives.raw_copy(listed));
      })) {
    std::fprintf(stderr, "regkey_bench: the figures failed\n");
    return 1;
  }
  benchmark::Shutdown();

  std::printf("\n");
  const double getter_targets[3] = {3.0, 10.0, 2.0};
  bench::PrintReadPaths(times, getter, getter_targets);
  bench::PrintRatio("names", bench::Median(times, bench::AfterChanges("names")),
                    bench::Median(times, bench::AfterChanges("raw-walk-commit")), 6.0,
                    "GetSubkeyNames of 10,000 right after a commit / raw walk after a commit");
  bench::PrintRatio("renames", bench::Median(times, "renames"), bench::Median(times, "raw-walk"),
                    6.0, "GetSubkeyNames of the unchanged 10,000 again / raw walk");
  bench::PrintRatio("setter", bench::Median(times, "setter/store"),
                    bench::Median(times, "setter/raw"), 1.3,
                    "CKRegKey + WriteStr / raw write transaction, medians of writes in turns");
  bench::PrintLinearity(times, "linear", bench::AfterChanges, "listed",
                        "GetSubkeyNames per name after a commit, 100,000 sub-keys / 1,000");
  return 0;
}
