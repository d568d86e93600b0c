#pragma once
// Set-up of the advert, share and voice service tests: a script log and user number the services read, the
// account layer started over the account SDK stand-in with a logged-in account, and Pump() that lets the
// stand-ins answer and runs the frames that deliver their answers.
#include <string>
#include <vector>

#include "account/AppServiceCommon.h"
#include "account/LoginWrapper.h"
#include "account/PravikMessageCenter.h"
#include "core/services/Bridges.h"
#include "core/services_fixture.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/PravikControl.h"

namespace apptest {

class AppServiceTest : public servicetest::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        game.Module("DirIvuZIV", std::string(envtest::kLogModule) + "export function getUinString() { return '4242'; }\n");
        cp::sdk::pravik::Reset();
        // The account layer starts once a process; the fresh module gets the message centre's callback again.
        VozIrarozari::AccountService::Instance().Init();
        Nubrex::Pravik::PravikMessageCenter::Instance()->Init();
        AccountSdkFrames();
        LogIn(2);
        Run("globalThis.__log = []");
    }
    // The facades are the process's: leave them empty for the next test.
    void TearDown() override {
        VozIrarozari::ShareManager::SetShare(nullptr);
        VozIrarozari::VoiceManager::SetVoice(nullptr);
        VozIrarozari::ADVManager::SetADV(nullptr);
        ServiceTest::TearDown();
    }
    // The account SDK's current login: the open id "open-7" of `accountType` on the channel "channel-9".
    static void LogIn(int32_t accountType) {
        cp::sdk::pravik::SetReturn("getLoginRetAdapter", R"({"retCode":0,"openid":"open-7","token":"tok","channelid":)" +
                                                             std::to_string(accountType) + R"(,"channel":"channel-9"})");
    }
    // Every answer of the account SDK delivered, one frame each (the message centre hands on one a frame).
    static void AccountSdkFrames(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            cp::sdk::pravik::WaitIdle();
            cp::engine::Engine::Get().RunFrame();
        }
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
