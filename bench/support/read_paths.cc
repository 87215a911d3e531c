/*
 * Builds the benchmarks that set a library read beside the raw LMDB read of the same record, and
 * prints their ratios. TouchWriter supplies the commits for the writer process, RegisterReadPaths
 * registers the store and raw loops, and PrintReadPaths looks up the medians by the same names.
 * The names and suffixes must therefore agree between registering and printing.
 */
#include "bench/support/read_paths.h"

#include <memory>
#include <vector>

#include "bench/support/bench_hive.h"
#include "orvanta/regkey.h"

namespace orvanta::bench {

OtherWriter::Commit TouchWriter(HKEY root, const std::filesystem::path& raw_copy) {
  // Captures copies, because the returned function outlives this call.
  return [root, raw_copy](std::uint8_t what, std::uint32_t turn) {
    // The turn number grows with each request, so successive commits write different text.
    std::wstring text = std::to_wstring(turn);
    if (what == kStoreChange) {
      CKRegKey touch(root, kTouchPath, 0, 0);
      return touch.WriteStr(kTouchName, text.c_str()) != 0;
    }
    // Opened at the first raw change, in the writer's own process.
    static std::unique_ptr<RawLmdb> raw;
    static std::uint64_t touch_id = 0;
    if (raw == nullptr) {
      raw = std::make_unique<RawLmdb>(raw_copy);
      touch_id = raw->KeyId(FullPath(kTouchPath));
    }
    // Leaves out the array's terminating null, which would otherwise become part of the name.
    std::u16string name(std::begin(kTouchName), std::end(kTouchName) - 1);
    // If the key was not found, the id stays 0 and each later raw change fails too, as the lookup
    // is not repeated.
    return touch_id != 0 &&
           !raw->PutText(touch_id, name, std::u16string(text.begin(), text.end())).empty();
  };
}

void RegisterAfterChanges(const std::string& name, OtherWriter& writer, std::uint8_t what,
                          std::function<bool()> body) {
  Repeated(
      name,
      [&writer, what, body](benchmark::State& state) {
        TimeAfterChanges(state, writer, what, body);
      },
      kCommitsPerRepetition)
      ->UseManualTime();
}

namespace {

bool RegisterRawReads(RawLmdb& raw, OtherWriter& writer, bool with_many) {
  std::uint64_t global = raw.KeyId(FullPath(L"Global"));
  if (global == 0) return false;
  std::string typical = RawLmdb::ValueKey(global, kTypicalSetting);
  std::vector<std::string> settings;
  // Without the many path the loop does not run and no setting is looked up. Every lookup comes
  // before the first registration, so a false return leaves nothing registered here.
  for (int i = 0; with_many && i < kSettings; ++i) {
    std::uint64_t key = raw.KeyId(FullPath(SettingPath(i)));
    if (key == 0) return false;
    settings.push_back(RawLmdb::ValueKey(key, SettingName(i)));
  }
  Repeated("raw", [&raw, typical](benchmark::State& state) { raw.TimeGets(state, {typical}); });
  if (with_many) {
    Repeated("raw-many",
             [&raw, settings](benchmark::State& state) { raw.TimeGets(state, settings); });
  }
  RegisterAfterChanges("raw-commit", writer, kRawChange, [&raw, typical] {
    return raw.Read([&](MDB_txn* txn) { return raw.Get(txn, typical); });
  });
  return true;
}

}  // namespace

bool RegisterReadPaths(const ReadFigure& figure, RawLmdb& raw, OtherWriter& writer) {
  if (!RegisterRawReads(raw, writer, static_cast<bool>(figure.setting))) return false;
  Repeated(figure.name, [same = figure.same](benchmark::State& state) {
    for (auto _ : state) {
      if (!same()) {
        state.SkipWithError("the read failed");
        break;
      }
    }
  });
  if (figure.setting) {
    Repeated(figure.name + "-many", [setting = figure.setting](benchmark::State& state) {
      int i = 0;
      for (auto _ : state) {
        if (!setting(i)) {
          state.SkipWithError("a read failed");
          break;
        }
        // Each iteration reads one setting and wraps after the last, so the reported time is that
        // of a single read.
        if (++i == kSettings) i = 0;
      }
    });
  }
  RegisterAfterChanges(figure.name + "-commit", writer, kStoreChange, figure.same);
  return true;
}

void PrintReadPaths(const Times& times, const ReadFigure& figure, const double targets[3]) {
  std::string name = figure.name;
  PrintRatio(name.c_str(), Median(times, name), Median(times, "raw"), targets[0],
             "the same setting again / mdb_get");
  if (figure.setting) {
    // A raw-many iteration fetches all the records, so its time is divided by kSettings to match
    // one library read: with 1,000 settings, 300 us becomes 0.3 us.
    PrintRatio((name + "-many").c_str(), Median(times, name + "-many"),
               Median(times, "raw-many") / kSettings, targets[1],
               "1,000 settings in turn / mdb_get of each in turn");
  }
  // Takes the "median" counter rather than the mean per iteration, so a few slow commits or calls
  // barely move the ratio.
  PrintRatio((name + "-commit").c_str(), Median(times, AfterChanges(name + "-commit")),
             Median(times, AfterChanges("raw-commit")), targets[2],
             "right after another process's commit / renew + mdb_get + reset after a raw commit");
}

}  // namespace orvanta::bench
