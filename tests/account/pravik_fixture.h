#pragma once
// Set-up of the account SDK bridge tests: the engine on this thread, a fresh native stand-in whose callback is
// the message centre's, the bridge logging everything, and the captured log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/PravikBase.h"
#include "account/PravikMessageCenter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/PravikControl.h"

namespace pravtest {

namespace sdk = cp::sdk::pravik;
using namespace Nubrex::Pravik;

class PravikTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)cp::engine::Engine::Get();  // this thread is the main thread
    sdk::Reset();
    sdk::SetAutoAnswer(false);
    PravikLog::SetLevel(PravikLog::Level::Log);
    PravikMessageCenter::Instance()->Init();
  }
  // Every answer delivered by the module's thread, then `n` frames.
  void Frames(int n = 1) {
    sdk::WaitIdle();
    for (int i = 0; i < n; ++i) cp::engine::Engine::Get().RunFrame();
  }
  std::vector<std::string> Lines(cp::engine::LogType type) const {
    std::vector<std::string> out;
    for (const auto& e : log.Entries())
      if (e.type == type) out.push_back(e.text);
    return out;
  }
  bool Logged(cp::engine::LogType type, const std::string& text) const {
    for (const auto& l : Lines(type))
      if (l == text) return true;
    return false;
  }
  cp::engine::LogCapture log;
};

// A subscriber that keeps what it is given.
template <class R>
struct Seen {
  std::vector<std::shared_ptr<R>> records;
  OnPravikRetEventHandler<R> handler{[this](std::shared_ptr<R> r) { records.push_back(std::move(r)); }};
};

}  // namespace pravtest
