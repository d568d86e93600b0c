#include "account/AppServiceCommon.h"

#include <cstdlib>

#include "core/host/JsEnvManager.h"

namespace VozIrarozari {

AppServiceSettings& AppServiceSettings::Get() {
    static AppServiceSettings settings = [] {
        AppServiceSettings s;
        if (const char* key = std::getenv("CP_VOICE_APP_KEY")) s.voiceAppKey = key;
        return s;
    }();
    return settings;
}

AppServiceAccount& AppServiceAccount::Current() {
    static AppServiceAccount account;
    return account;
}

std::string ScriptUserNumber() {
    auto env = JsEnvManager::Instance().GetJSEnv();
    auto uin = env->ExecuteModule<Jaspel::Delegate<std::string()>>("DirIvuZIV", "getUinString");
    return uin ? uin() : std::string("0");
}

}  // namespace VozIrarozari
