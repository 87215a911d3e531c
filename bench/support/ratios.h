// What every benchmark program here shares on either platform: figures printed as ratios of two
// times measured in the same run (absolute times on our build machines move from run to run),
// the benchmarks repeated and interleaved so that a slow spell of the machine falls on both sides
// of a ratio, and their times collected by name, in this process or sent from a child's.
#ifndef ORVANTA_BENCH_SUPPORT_RATIOS_H_
#define ORVANTA_BENCH_SUPPORT_RATIOS_H_

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvanta::bench {

double Median(std::vector<double> values);

// Seconds per iteration by benchmark name.
using Times = std::map<std::string, std::vector<double>>;

// The median of `name`'s times, 0 if it never ran.
double Median(const Times& times, const std::string& name);

// Writes one time to a parent's pipe, as a "name<TAB>seconds" line.
void ReportTime(FILE* out, const std::string& name, double seconds);

// Hands on each repetition's time per iteration, and each of its counters as "name/counter", a
// time in seconds too; errors go to standard error.
class TimesReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override;

 protected:
  virtual void Take(const std::string& name, double seconds) = 0;
};

// To a parent's pipe (see ReportTime).
class PipeReporter final : public TimesReporter {
 public:
  explicit PipeReporter(FILE* out) : out_(out) {}

 private:
  void Take(const std::string& name, double seconds) override { ReportTime(out_, name, seconds); }
  FILE* out_;
};

// Into `times`, in this process.
class CollectingReporter final : public TimesReporter {
 public:
  explicit CollectingReporter(Times& times) : times_(times) {}

 private:
  void Take(const std::string& name, double seconds) override { times_[name].push_back(seconds); }
  Times& times_;
};

// Runs the registered benchmarks, reporting to a parent's pipe (in a child) or into `times` (in
// this process), then forgets them.
bool RunRegistered(FILE* out);
bool RunRegistered(Times& times);

// Repetitions of every figure's benchmarks.
inline constexpr int kRepetitions = 5;

// Registers a benchmark of `iterations` (0: a minimum time) repeated kRepetitions times.
benchmark::internal::Benchmark* Repeated(const std::string& name,
                                         std::function<void(benchmark::State&)> body,
                                         int iterations = 0);

// Prints "ratio NAME: X (target <= T) met|MISSED [what: a / b]"; returns whether it was met.
bool PrintRatio(const char* name, double numerator, double denominator, double target,
                const char* what);

// Reads Google Benchmark's flags, with repetitions interleaved at random by default (so that a slow
// spell of the machine falls on both sides of a ratio); false on a flag it does not know.
bool InitializeBenchmarks(int argc, char** argv);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_RATIOS_H_
