#pragma once
// Shared frame of the benchmark programs. Each program registers named bodies (bench::Add) and the figures it
// reports (bench::Ratio), then calls bench::Main:
//   (no option) / --quick   measures every body and ends with one plain `ratio NAME VALUE` line per figure;
//   --figures               prints `NAME BODY BASE` for each figure and exits;
//   --ir BODY COUNT         runs COUNT steps of one body with callgrind's collection switched on around them
//                           only (scripts/bench-ir runs this under callgrind --collect-atstart=no).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define CP_BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define CP_BENCH_TOGGLE_COLLECT() ((void)0)
#endif

namespace bench {

// Steps run once on first use, before any measurement: scripts compile and reach their optimised code there.
inline constexpr long kWarmSteps = 200;

struct Body {
  std::string name;
  std::function<void(long)> run;  // runs that many steps (making and warming the body on first use)
};
inline std::vector<Body>& Bodies() {
  static std::vector<Body> bodies;
  return bodies;
}

struct Figure {
  std::string name, body, base;
};
inline std::vector<Figure>& Figures() {
  static std::vector<Figure> figures;
  return figures;
}

// Registers a body. `make` runs once, the first time the body is used, and returns the step: a callable that
// one benchmark iteration runs once. A long step may warm with fewer steps.
template <class Make>
void Add(std::string name, Make make, long warmSteps = kWarmSteps) {
  using Step = decltype(make());
  auto held = std::make_shared<std::optional<Step>>();
  auto step = [held, make, warmSteps]() -> Step& {
    if (!*held) {
      held->emplace(make());
      for (long i = 0; i < warmSteps; ++i) (**held)();
    }
    return **held;
  };
  benchmark::RegisterBenchmark(name.c_str(), [step](benchmark::State& state) {
    Step& s = step();
    for (auto _ : state) s();
  })->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  Bodies().push_back({std::move(name), [step](long n) {
                        Step& s = step();
                        for (long i = 0; i < n; ++i) s();
                      }});
}

// Declares the figure `name`: the time of `body` over the time of `base`, both measured in this run.
inline void Ratio(std::string name, std::string body, std::string base) {
  Figures().push_back({std::move(name), std::move(body), std::move(base)});
}

// The console table without colour codes (they would run into the lines printed after it), keeping each body's
// fastest repetition: other load on the machine only ever adds time.
class Collector : public benchmark::ConsoleReporter {
 public:
  Collector() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") ns[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs before the counted body is made: a program whose bodies run scripts makes the engine compile its optimised
// code on the calling thread here, so that it arrives at the same step in every run.
inline std::function<void()>& BeforeInstructionCount() {
  static std::function<void()> hook;
  return hook;
}

// Runs COUNT steps of the body named `name` with collection on around exactly those steps; the same count is
// run first with collection off, so that the measured steps find everything made, compiled and cached.
inline int RunForInstructionCount(const char* name, long count) {
  for (auto& b : Bodies()) {
    if (b.name != name) continue;
    if (BeforeInstructionCount()) BeforeInstructionCount()();
    b.run(count);
    CP_BENCH_TOGGLE_COLLECT();
    b.run(count);
    CP_BENCH_TOGGLE_COLLECT();
    return 0;
  }
  std::fprintf(stderr, "no benchmark body named %s\n", name);
  return 2;
}

// The program's main. `after` prints extra lines once the measurements are done (before the ratio lines).
inline int Main(int argc, char** argv, const std::function<void(Collector&)>& after = {}) {
  if (argc == 4 && std::strcmp(argv[1], "--ir") == 0) return RunForInstructionCount(argv[2], std::atol(argv[3]));
  if (argc == 2 && std::strcmp(argv[1], "--figures") == 0) {
    for (auto& f : Figures()) std::printf("%s %s %s\n", f.name.c_str(), f.body.c_str(), f.base.c_str());
    return 0;
  }
  // Five repetitions of each body in random order, so that a change of load on the machine falls on bodies and
  // baselines alike; the options given after these win.
  static char repetitions[] = "--benchmark_repetitions=5", interleave[] = "--benchmark_enable_random_interleaving=true",
              aggregates[] = "--benchmark_display_aggregates_only=true", quick[] = "--benchmark_min_time=0.01";
  std::vector<char*> args{argv[0], repetitions, interleave, aggregates};
  for (int i = 1; i < argc; ++i) args.push_back(std::strcmp(argv[i], "--quick") == 0 ? quick : argv[i]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  std::fflush(stdout);
  if (after) after(collector);
  auto& ns = collector.ns;
  for (auto& f : Figures())
    if (ns.count(f.body) && ns.count(f.base) && ns[f.base] > 0)
      std::printf("ratio %s %.3f\n", f.name.c_str(), ns[f.body] / ns[f.base]);
  return 0;
}

}  // namespace bench
