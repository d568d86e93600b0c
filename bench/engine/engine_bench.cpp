// The frame loop's cost per component against a hand-written loop over the same components, and a tagged log
// line against building the same text by hand.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/Ratios.h"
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

}  // namespace

BENCHMARK(HandLoop);
BENCHMARK(EngineFrame);
BENCHMARK(HandText);
BENCHMARK(TaggedLog);

int main(int argc, char** argv) {
  bench::Collector collector;
  bench::RunAll(argc, argv, collector);
  collector.Ratio("engine_frame_1000_components", "EngineFrame", "HandLoop");
  collector.Ratio("tagged_log_line", "TaggedLog", "HandText");
  return 0;
}
