#pragma once
// What the advert, share and voice services share: their deployment settings, what they read of the logged-in
// account, and script callbacks that are dropped once the environment that handed them over is gone.
#include <cstdint>
#include <string>
#include <utility>

#include "account/AppUtils.h"
#include "core/binding/Delegate.h"
#include "core/host/VozIrarozariUtils.h"
#include "core/services/EnvGeneration.h"

namespace VozIrarozari {

struct AppServiceSettings {
    std::string gameDetailBase = "https://game.zuno.example";     // + "/pushgame/v1/detail"
    std::string inviteLinkBase = "https://invite.cardplexa.example";  // + "/public/pvxInviteLink_ga.html"
    std::string pushIconBase = "https://static.cardplexa.example";    // + the push icon's path
    std::string voiceAppId = "100000001";
    // A secret of the deployment: from CP_VOICE_APP_KEY, never logged.
    std::string voiceAppKey;
    static AppServiceSettings& Get();
};

// The logged-in account (LoginInfo of the account service); before any login an account of type 0 with no open id,
// so a request made then names no account rather than failing.
LoginInfo ServiceLoginInfo();

inline void ScriptLog(const std::string& text) { VozIrarozariUtils::WriteLog(text); }

// A script callback with the environment it came from: calling it after that environment was disposed or
// replaced does nothing.
template <class... A>
class EnvCallback {
public:
    EnvCallback() = default;
    EnvCallback(Jaspel::Action<A...> fn) : fn_(std::move(fn)), env_(EnvGeneration::Current()) {}
    explicit operator bool() const { return bool(fn_); }
    void operator()(A... args) const {
        if (fn_ && env_.Alive()) fn_(std::move(args)...);
    }

private:
    Jaspel::Action<A...> fn_;
    EnvGeneration env_;
};

}  // namespace VozIrarozari
