/*
 * Runs the registered benchmarks, gathers their times by name and prints medians as ratios against
 * a target. ReportRuns passes each time to Take, which either stores it or writes it to a pipe. A
 * figure that has no times gets the median 0, which PrintRatio shows as not measured.
 */
#include "bench/support/ratios.h"

#include <algorithm>

namespace orvanta::bench {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  // Odd counts take the middle value, even counts the mean of the middle two: 1, 2, 3, 4 gives
  // 2.5.
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Median(const Times& times, const std::string& name) {
  auto found = times.find(name);
  return found == times.end() ? 0 : Median(found->second);
}

void ReportTime(FILE* out, const std::string& name, double seconds) {
  std::fprintf(out, "%s\t%.9g\n", name.c_str(), seconds);
}

void TimesReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Aggregate rows summarise repetitions that are already reported, so taking them would count
    // those twice. The iterations test also guards the division below.
    if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
    if (run.error_occurred) {
      std::fprintf(stderr, "%s: %s\n", run.run_name.function_name.c_str(),
                   run.error_message.c_str());
      continue;
    }
    // The function name leaves out suffixes such as the iteration count, so times are found under
    // the name given to Repeated.
    Take(run.run_name.function_name,
         run.real_accumulated_time / static_cast<double>(run.iterations));
    for (const auto& [counter, value] : run.counters) {
      Take(run.run_name.function_name + "/" + counter, value.value);
    }
  }
}

namespace {

bool RunWith(TimesReporter& reporter) {
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Without this, the next RunRegistered in the process would run these benchmarks again.
  benchmark::ClearRegisteredBenchmarks();
  return true;
}

}  // namespace

bool RunRegistered(FILE* out) {
  PipeReporter reporter(out);
  return RunWith(reporter);
}

bool RunRegistered(Times& times) {
  CollectingReporter reporter(times);
  return RunWith(reporter);
}

benchmark::internal::Benchmark* Repeated(const std::string& name,
                                         std::function<void(benchmark::State&)> body,
                                         int iterations) {
  auto* registered = benchmark::RegisterBenchmark(name.c_str(), std::move(body));
  registered->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);
  if (iterations > 0) return registered->Iterations(iterations);
  return registered->MinTime(0.2);
}

bool PrintRatio(const char* name, double numerator, double denominator, double target,
                const char* what) {
  if (numerator <= 0 || denominator <= 0) {
    std::printf("ratio %-14s: not measured (%s)\n", name, what);
    return false;
  }
  double ratio = numerator / denominator;
  // Meeting the target exactly counts: 3 us over 2 us is 1.50, met at a target of 1.5.
  bool met = ratio <= target;
  std::printf("ratio %-14s: %6.2f (target <= %.1f) %s  [%s: %.3g us / %.3g us]\n", name, ratio,
              target, met ? "met" : "MISSED", what, numerator * 1e6, denominator * 1e6);
  return met;
}

bool InitializeBenchmarks(int argc, char** argv) {
  // Defaults first, so that flags on the command line win.
  std::vector<char*> args;
  args.push_back(argv[0]);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // Initialize removes the flags it knows and lowers `count`, so whatever is left after the
  // program name is unknown.
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace orvanta::bench
