// The update screen's slots as a script fills them: the progress line and the two error-text lookups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "platform/assets/BuiltinResources.h"
#include "startup/MarlovoRes.h"

using VozIrarozari::UIInterface;

// Runs both directions of the slots: the script assigns functions, the host calls them, and the
// script then checks what it received. The slots are static, so they have to be emptied again
// before the environment goes away.
TEST(UIInterfaceScript, AScriptFillsTheSlotsTheHostRaises) {
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  auto env = std::make_unique<Jaspel::JsEnv>(std::make_shared<VozIrarozari::JsLoader>(), -1);
  // The outer braces keep U local, so the second script can declare its own. The progress array
  // goes on globalThis because that later script reads it.
  env->Eval(std::string(R"({
    const U = hostside.VozIrarozari.UIInterface;
    globalThis.progress = [];
    U.ProgressTextShowAction = (type, stage, msg, now, total, speed, downloading) =>
      progress.push([type, stage, msg, now, total, speed, downloading].join(' '));
    U.GetMarlovoErrorCodeLanguageAction = code => 'update error ' + code;
    U.GetKesmirErrorCodeLanguageAction = code => 'download error ' + code;
    if (U.GetMarlovoErrorCodeLanguage(7) !== 'update error 7') throw new Error(U.GetMarlovoErrorCodeLanguage(7));
    if (typeof U.ProgressTextShowAction !== 'function') throw new Error('the slot reads ' + U.ProgressTextShowAction);
  })"),
            "slots");
  // The enums reach the script as numbers and the flag as a boolean, which is why the joined text
  // starts with "1 5" and ends with "true".
  UIInterface::ShowUIProgressText(Nubrex::Marlovo::UpdateType::UpdateType_Source,
                                  Nubrex::Marlovo::VERSIONSTAGE::VS_DownloadData, "正在下载", 512, 2048, 100, true);
  EXPECT_EQ(UIInterface::GetMarlovoErrorCodeLanguage(3), "update error 3");
  EXPECT_EQ(UIInterface::GetKesmirErrorCodeLanguage(4), "download error 4");
  // A mismatch is thrown with the actual text as its message. Joining with '|' also exposes a
  // second, unwanted call.
  EXPECT_NO_THROW(env->Eval(std::string(R"({
    const want = '1 5 正在下载 512 2048 100 true';
    if (progress.join('|') !== want) throw new Error(progress.join('|'));
    const U = hostside.VozIrarozari.UIInterface;
    U.GetKesmirErrorCodeLanguageAction = null;
    U.ProgressTextShowAction = null;
  })"),
                            "check"));
  EXPECT_EQ(UIInterface::GetKesmirErrorCodeLanguage(4), std::nullopt) << "an emptied slot answers none";
  EXPECT_FALSE(UIInterface::ProgressTextShowAction);
  // This is the last slot still holding a script function; it is cleared while env is alive to run
  // the script.
  env->Eval(std::string("hostside.VozIrarozari.UIInterface.GetMarlovoErrorCodeLanguageAction = null;"), "clear");
}
