#pragma once
// Set-up of the advert, share and voice service tests: a script log and user number the services read, an
// account, the stand-ins back at their defaults, and Pump() that lets the stand-ins answer and runs the frame
// that delivers their answers.
#include <string>
#include <vector>

#include "account/AppServiceCommon.h"
#include "core/services/Bridges.h"
#include "core/services_fixture.h"
#include "platform/engine/Engine.h"

namespace apptest {

class AppServiceTest : public servicetest::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        game.Module("DirIvuZIV", std::string(envtest::kLogModule) + "export function getUinString() { return '4242'; }\n");
        VozIrarozari::AppServiceAccount::Current() = {2, "open-7", "channel-9"};
        Run("globalThis.__log = []");
    }
    // The facades are the process's: leave them empty for the next test.
    void TearDown() override {
        VozIrarozari::ShareManager::SetShare(nullptr);
        VozIrarozari::VoiceManager::SetVoice(nullptr);
        VozIrarozari::ADVManager::SetADV(nullptr);
        ServiceTest::TearDown();
    }
    // The script log lines that begin with `tag`.
    std::vector<std::string> Lines(const std::string& tag) {
        std::vector<std::string> out;
        Run("globalThis.__log = globalThis.__log || [];");
        int n = std::stoi(Text("__log.length"));
        for (int i = 0; i < n; ++i) {
            std::string line = Text("__log[" + std::to_string(i) + "]");
            if (line.rfind(tag, 0) == 0) out.push_back(line);
        }
        return out;
    }
    template <class Flush>
    void Pump(Flush flush, int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            flush();
            cp::engine::Engine::Get().RunFrame();
        }
    }
};

}  // namespace apptest
