// The three paths of every read figure, each a ratio against raw LMDB in a copy of the same hive:
//
//   NAME          the same setting again (whatever the store remembers of it, it uses)
//   NAME-many     the kSettings settings of the bench hive in turn, more than any cache holds
//   NAME-commit   the first call after another process committed a change to Bench\Touch
//
// against mdb_get in a read transaction that stays open (the same record; the settings' records
// in turn) and, for the commit path, renew + mdb_get + reset right after another process's raw
// commit to the copy.
#ifndef ORVANTA_BENCH_SUPPORT_READ_PATHS_H_
#define ORVANTA_BENCH_SUPPORT_READ_PATHS_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/support/bench_support.h"
#include "bench/support/other_writer.h"
#include "orvanta/platform.h"

namespace orvanta::bench {

// What the other writer is asked to change (OtherWriter::Change): Bench\Touch in the store's
// hive, or its record in the raw copy.
inline constexpr std::uint8_t kStoreChange = 1;
inline constexpr std::uint8_t kRawChange = 2;

// An OtherWriter commit of either change, to the hive of `root` or to the copy in `raw_copy`.
OtherWriter::Commit TouchWriter(HKEY root, const std::filesystem::path& raw_copy);

// Commits a figure makes after a change: enough for a median, few enough for durable commits.
inline constexpr int kCommitsPerRepetition = 100;

// Registers `body` timed right after each of kCommitsPerRepetition changes `what` by `writer`.
void RegisterAfterChanges(const std::string& name, OtherWriter& writer, std::uint8_t what,
                          std::function<bool()> body);

struct ReadFigure {
  std::string name;
  std::function<bool()> same;          // reads the typical setting
  std::function<bool(int i)> setting;  // reads setting i of the bench hive; null: no many path
};

// Registers the figure's paths and their raw baselines ("raw", "raw-many", "raw-commit") over the
// copy `raw` of the hive; false if the copy lacks a setting.
bool RegisterReadPaths(const ReadFigure& figure, RawLmdb& raw, OtherWriter& writer);

// Prints the figure's ratios with their bars: the same setting, many, after a commit.
void PrintReadPaths(const Times& times, const ReadFigure& figure, const double targets[3]);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_READ_PATHS_H_
