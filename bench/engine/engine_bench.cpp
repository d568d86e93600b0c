// The frame loop's cost per component against a hand-written loop over the same components, and a tagged log
// line against building the same text by hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/host/Log.h"
#include "platform/engine/Engine.h"

namespace {

using namespace cp::engine;

struct Counter : Component {
  long n = 0;
  void Update() override { benchmark::DoNotOptimize(++n); }
};

// 100 nodes of 10 components each, in a 3-level hierarchy.
std::vector<Component*>& World() {
  static std::vector<Component*> comps = [] {
    Engine::Get().SetClock(std::make_unique<VirtualClock>());
    std::vector<Component*> out;
    for (int r = 0; r < 10; ++r) {
      auto* root = Scenode::Create("root");
      for (int c = 0; c < 10; ++c) {
        auto* node = Scenode::Create("n", root);
        for (int k = 0; k < 10; ++k) out.push_back(node->AddComponent<Counter>());
      }
    }
    Engine::Get().RunFrame();  // Start
    return out;
  }();
  return comps;
}

void HandLoop(benchmark::State& state) {
  auto& comps = World();
  for (auto _ : state) {
    // What a frame does at the least: the hooks of every component.
    for (int pass = 0; pass < 3; ++pass)
      for (Component* c : comps)
        if (c->IsActiveAndEnabled()) c->Update();
  }
}

void EngineFrame(benchmark::State& state) {
  World();
  for (auto _ : state) Engine::Get().RunFrame();
}

void HandText(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = "Net";
    s += "$";
    s += "code=";
    s += std::to_string(3);
    benchmark::DoNotOptimize(s);
  }
}

void TaggedLog(benchmark::State& state) {
  Framework::Log::Log::SetPrintHook([](int, const std::string& m) { benchmark::DoNotOptimize(m.data()); });
  for (auto _ : state) Framework::Log::Log::Info("Net", "code=", 3);
  Framework::Log::Log::SetPrintHook(nullptr);
}

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(HandLoop);
BENCHMARK(EngineFrame);
BENCHMARK(HandText);
BENCHMARK(TaggedLog);

int main(int argc, char** argv) {
  std::vector<char*> args;
  static char quick[] = "--benchmark_min_time=0.05";
  for (int i = 0; i < argc; ++i) args.push_back(std::strcmp(argv[i], "--quick") == 0 ? quick : argv[i]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  auto& ns = collector.ns;
  auto ratio = [&](const char* name, const char* run, const char* base) {
    if (ns.count(run) && ns.count(base) && ns[base] > 0) std::printf("ratio %s %.3f\n", name, ns[run] / ns[base]);
  };
  ratio("engine_frame_1000_components", "EngineFrame", "HandLoop");
  ratio("tagged_log_line", "TaggedLog", "HandText");
  return 0;
}
