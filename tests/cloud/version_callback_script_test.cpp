// The former update bridge's version callback implemented by a script: the component's notices, delivered inside
// the script's own poll on the main thread, reach the script's methods and their answers go back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "cloud/update/QuadrinYandleMobile.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/YandleControl.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_version_callback_script_test {

namespace ctl = cp::sdk::yandle;

TEST(VersionCallbackScript, AScriptObjectHearsTheNoticesOfItsPollAndAnswersThem) {
  (void)cp::engine::Engine::Get();
  ctl::Reset();
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  Quadrin::YandleMobile::InstallScriptShapes();
  auto& mgr = VozIrarozari::JsEnvManager::Instance();
  mgr.ResetJSEnv(std::nullopt);  // a new environment, with the shapes
  auto env = mgr.GetJSEnv();
  const auto root = std::filesystem::temp_directory_path() / ("cp-vcb-" + std::to_string(::getpid()));
  const std::string config = R"({"m_update_type":21,"log_save_path":")" + root.string() +
                             R"(/tmp","basic_version":{"m_server_url_list":["https://127.0.0.1:1/upd"]},)"
                             R"("full_diff":{"m_file_extract_path":")" +
                             root.string() + R"(/res"}})";
  ctl::QueueActionMsg("hello");
  ctl::QueueNoticeNextAction(1);
  env->Eval(R"({
    const Y = hostside.Quadrin.YandleMobile;
    globalThis.heard = [];
    const callback = {
      OnGetNewVersionInfo(info, fileInfo) { heard.push('version'); return 1; },
      OnProgress(stage, total, now) {}, OnProgressDetail(stage, file, total, now) {},
      OnError(stage, code, id) { heard.push('error ' + code + ' ' + id); },
      OnSuccess() { heard.push('success'); },
      OnNoticeInstallApk(path) { return 0; },
      OnNoticeNextAction(type) { heard.push('next ' + type); return 1; },
      OnActionMsg(msg) { heard.push('msg ' + msg); return 1; },
    };
    const version = new Y.YandleMobileVersion();
    globalThis.versionMgr = version.CreateVersionMgr(callback, )" +
                std::string("'") + config + R"(');
    if (!versionMgr) throw new Error('no manager');
    versionMgr.MgrPoll();
    if (!heard.includes('msg hello') || !heard.includes('next 1')) throw new Error('heard: ' + heard.join(' | '));
    let refused = '';
    try { new Y.YandleMobileVersion().CreateVersionMgr({ OnSuccess() {} }, '{}'); } catch (e) { refused = String(e.message); }
    if (!refused.includes('Quadrin.YandleMobile.YandleMobileVersionCallBackInterface needs a method OnGetNewVersionInfo'))
      throw new Error('not refused: ' + refused);
    version.DeleteVersionMgr();
  })",
            "version callback");
  EXPECT_EQ(ctl::LastPollThread(), std::this_thread::get_id());
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace cloud_version_callback_script_test
