#pragma once
// Shared frame of the benchmark programs: `--quick` for a short run, timings collected by name, and the
// closing `ratio NAME VALUE` lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

class Collector : public benchmark::ConsoleReporter {
 public:
  // No colour: the closing ratio lines must be plain text.
  Collector() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints "ratio name value" when both runs were measured.
  void Ratio(const char* name, const std::string& run, const std::string& base) {
    if (ns.count(run) && ns.count(base) && ns[base] > 0) std::printf("ratio %s %.3f\n", name, ns[run] / ns[base]);
  }
};

// Runs every registered benchmark; `--quick` makes each one short.
inline void RunAll(int argc, char** argv, Collector& collector) {
  std::vector<char*> args;
  static char quick[] = "--benchmark_min_time=0.05";
  for (int i = 0; i < argc; ++i) args.push_back(std::strcmp(argv[i], "--quick") == 0 ? quick : argv[i]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
}

}  // namespace bench
