/*
 * Passes each request to the implementation held in its facade's static slot, working on a local
 * shared_ptr copy so that the object outlives the call even if the slot changes meanwhile. Share,
 * voice and advert requests are plain forwards; user, restart and exit requests also run the
 * callback the implementation holds once the forward returns. An empty slot leads to a log line
 * and, for Share and showADV, to a result built here. The clipboard call uses no slot at all.
 */
#include "core/services/Bridges.h"

#include "platform/engine/Device.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;

namespace {

constexpr const char* kNoShare = "OBX ShareManager mShare is Not Valid";
constexpr const char* kNoVoice = "OBX VoiceManager mVoice is Not Valid";
constexpr const char* kNoADV = "OBX ADVManager mADV is Not Valid";
constexpr const char* kNoUser = "OBX UserManager mUser is Not Valid";
constexpr const char* kNoMisc = "OBX MiscManager mMisc is Not Valid";

// Forwards to the installed voice implementation, or logs that there is none.
template <class F>
void WithVoice(F&& forward) {
    if (auto voice = VoiceManager::mVoice) forward(*voice);
    else EngineLog::Info(kNoVoice);
}

// Hands the request to the implementation, then calls the callback it holds now (none: nothing), or logs
// that there is no implementation.
template <class Impl, class F>
void ForwardThenCallHeld(std::shared_ptr<Impl> impl, const char* missing, F&& forward) {  // a copy: it may uninstall itself
    // This test comes before the forward, so with no implementation the request's arguments are
    // never moved and the caller's callback is not called.
    if (!impl) {
        EngineLog::Info(missing);
        return;
    }
    forward(*impl);
    // Asked for only after the forward, so a callback that the implementation stored during this
    // very request is the one that runs. It runs at once, without waiting for work the
    // implementation may finish later.
    if (VoidCallback held = impl->GetCallBack()) held();
}

}  // namespace

void ShareManager::Share(std::shared_ptr<ShareParam> _param, ShareCallback _callback) {
    // The moves happen only when an implementation exists, so _callback is still intact for the
    // failure answer below.
    if (auto share = mShare) return share->Share(std::move(_param), std::move(_callback));
    EngineLog::Info(kNoShare);
    if (!_callback) return;
    auto result = std::make_shared<ShareResult>();
    result->retID = CommonResultID::fail;
    result->errMsg = "分享桥接层没有初始化";
    _callback(result);
}

void ShareManager::ScreenShot(std::shared_ptr<ScreenShotParam> _param, ScreenShotCallback _callback) {
    if (auto share = mShare) return share->ScreenShot(std::move(_param), std::move(_callback));
    EngineLog::Info(kNoShare);
}

void VoiceManager::createChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) {
    WithVoice([&](IVoice& v) { v.createChat(std::move(_param), std::move(_callback)); });
}
void VoiceManager::joinChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) {
    WithVoice([&](IVoice& v) { v.joinChat(std::move(_param), std::move(_callback)); });
}
void VoiceManager::exitChat(VoidCallback _callback) {
    WithVoice([&](IVoice& v) { v.exitChat(std::move(_callback)); });
}
void VoiceManager::updateChatMuteConfig(std::shared_ptr<VoiceSimpleParam> _param, BoolCallback _callback) {
    WithVoice([&](IVoice& v) { v.updateChatMuteConfig(std::move(_param), std::move(_callback)); });
}
void VoiceManager::ReportPlayer(VoiceReportCallback _callback0, VoiceReportInfoCallback _callback1) {
    WithVoice([&](IVoice& v) { v.ReportPlayer(std::move(_callback0), std::move(_callback1)); });
}
void VoiceManager::TestMic(BoolCallback _callback) {
    WithVoice([&](IVoice& v) { v.TestMic(std::move(_callback)); });
}
void VoiceManager::TestVoice(BoolCallback _callback) {
    WithVoice([&](IVoice& v) { v.TestVoice(std::move(_callback)); });
}

void ADVManager::showADV(std::shared_ptr<ADVParam> _param, ADVCallback _callback) {
    EngineLog::Info("OBX ADVManager showADV");
    if (auto adv = mADV) return adv->showADV(std::move(_param), std::move(_callback));
    EngineLog::Info(kNoADV);
    if (!_callback) return;
    auto result = std::make_shared<ADVResult>();
    result->retID = ResultID::onClose;
    // The answer carries onClose as its ID, and the error text sits one level down in retData,
    // which has to be created before it is written.
    result->retData = std::make_shared<ADVResultData>();
    result->retData->errMsg = "广告桥接层没有初始化";
    _callback(result);
}

void ADVManager::destroyADV(std::shared_ptr<ADVParam> _param) {
    if (auto adv = mADV) return adv->destroyADV(std::move(_param));
    // The suffix tells this line apart from the one showADV logs with the same base text. The
    // std::string is needed because + cannot join two character pointers.
    EngineLog::Info(std::string(kNoADV) + ", destroyADV");
}

void UserManager::GetUserInfo(std::shared_ptr<UserParam> _param, VoidCallback _callback) {
    ForwardThenCallHeld(mUser, kNoUser, [&](IUser& u) { u.GetUserInfo(std::move(_param), std::move(_callback)); });
}

void MiscManager::RestartGame(std::shared_ptr<MiscParam> _param, VoidCallback _callback) {
    ForwardThenCallHeld(mMisc, kNoMisc, [&](IMisc& m) { m.RestartGame(std::move(_param), std::move(_callback)); });
}

void MiscManager::ExitGame(VoidCallback _callback) {
    ForwardThenCallHeld(mMisc, kNoMisc, [&](IMisc& m) { m.ExitGame(std::move(_callback)); });
}

void MiscManager::Save2Clipboard(const std::string& context) { cp::engine::Clipboard::SetText(context); }

}  // namespace VozIrarozari
