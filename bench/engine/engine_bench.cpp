// The frame loop's cost over 1000 components against a hand-written loop over the same components (the `_fair`
// figure: against a hand loop doing the frame's passes), and a tagged log line against building the same text by
// hand.
#include <cstdio>
#include <exception>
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

// The passes of a frame written by hand: Start for components not started yet, FixedUpdate once per fixed step
// that fits in the frame's time, then Update, LateUpdate and OnRenderObject; each hook of each live, enabled
// component is called with its exceptions caught.
class HandFrame {
 public:
  HandFrame() : comps_(World()), started_(comps_.size(), 1) {}
  void operator()() {
    for (size_t i = 0; i < comps_.size(); ++i)
      if (!started_[i] && Live(comps_[i])) {
        started_[i] = 1;
        Call([](Component* c) { c->Start(); }, comps_[i]);
      }
    const Clock& clock = Engine::Get().GetClock();
    accumulator_ += clock.DeltaTime();
    while (accumulator_ >= clock.FixedDeltaTime()) {
      accumulator_ -= clock.FixedDeltaTime();
      Pass([](Component* c) { c->FixedUpdate(); });
    }
    Pass([](Component* c) { c->Update(); });
    Pass([](Component* c) { c->LateUpdate(); });
    Pass([](Component* c) { c->OnRenderObject(); });
  }

 private:
  static bool Live(const Component* c) { return !c->IsDestroyed() && c->Enabled(); }
  template <class F>
  static void Call(F hook, Component* c) {
    try {
      hook(c);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "hook: %s\n", e.what());
    }
  }
  template <class F>
  void Pass(F hook) {
    for (Component* c : comps_)
      if (Live(c)) Call(hook, c);
  }
  std::vector<Component*> comps_;
  std::vector<char> started_;
  double accumulator_ = 0;
};

void Register() {
  // The hooks of every component, three times: what a frame does at the least.
  bench::Add("HandLoop", [] {
    return [&comps = World()] {
      for (int pass = 0; pass < 3; ++pass)
        for (Component* c : comps)
          if (c->IsActiveAndEnabled()) c->Update();
    };
  });
  bench::Add("HandFrame", [] { return HandFrame(); });
  bench::Add("EngineFrame", [] {
    World();
    return [] { Engine::Get().RunFrame(); };
  });
  bench::Add("HandText", [] {
    return [] {
      std::string s = "Net";
      s += "$";
      s += "code=";
      s += std::to_string(3);
      benchmark::DoNotOptimize(s);
    };
  });
  bench::Add("TaggedLog", [] {
    Framework::Log::Log::SetPrintHook([](int, const std::string& m) { benchmark::DoNotOptimize(m.data()); });
    return [] { Framework::Log::Log::Info("Net", "code=", 3); };
  });
  bench::Ratio("engine_frame_1000_components", "EngineFrame", "HandLoop");
  bench::Ratio("engine_frame_1000_components_fair", "EngineFrame", "HandFrame");
  bench::Ratio("tagged_log_line", "TaggedLog", "HandText");
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::Main(argc, argv);
}
