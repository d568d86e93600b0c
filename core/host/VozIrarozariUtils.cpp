/*
 * Sends host log lines to the script's log function, fetched anew on each call so that it belongs
 * to the current environment, with the engine log as the fallback in WriteScriptLog.
 */
#include "core/host/VozIrarozariUtils.h"

#include "core/host/JsEnvManager.h"
#include "core/host/ScriptContract.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

bool VozIrarozariUtils::WriteLog(const std::string& content) {
    auto env = JsEnvManager::Instance().GetJSEnv();
    auto writeLog = env->ExecuteModule<WriteLogCallback>(kLogModule, kWriteLogExport);
    if (!writeLog) return false;
    writeLog(content);
    return true;
}

void WriteScriptLog(const std::string& content) {
    if (!VozIrarozariUtils::WriteLog(content)) cp::engine::EngineLog::Info(content);
}

}  // namespace VozIrarozari
