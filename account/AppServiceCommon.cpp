/*
 * Takes the voice key from the environment once, and turns the account service's runtime error
 * into a LoginInfo of type 0.
 */
#include "account/AppServiceCommon.h"

#include <cstdlib>
#include <stdexcept>

#include "account/LoginWrapper.h"
#include "platform/secrets/Secrets.h"

namespace VozIrarozari {

AppServiceSettings& AppServiceSettings::Get() {
    static AppServiceSettings settings = [] {
        AppServiceSettings s;
        if (const char* key = std::getenv("CP_VOICE_APP_KEY")) s.voiceAppKey = key;
        cp::secrets::Register(s.voiceAppKey);
        return s;
    }();
    return settings;
}

LoginInfo ServiceLoginInfo() {
    try {
        return AccountService::Instance().GetLoginInfo();
    } catch (const std::runtime_error&) {
        LoginInfo none;
        // Set explicitly, because LoginInfo's default type of 2 would name a real channel.
        none.AccountType = 0;
        return none;
    }
}

}  // namespace VozIrarozari
