/*
 * Opens web pages and sends the invitation share for the scripts, and brings the pages' results
 * back to script callbacks. An opening call first stores its callback in a static slot of
 * LoginWrapper, then calls the SDK. The matching AccountService handler later passes the result
 * through ArrivalOrder, which runs it on the main thread behind earlier results, and RunOnce calls
 * the slot's callback and empties it. Each slot holds one callback, so opening a second page of
 * the same kind replaces a callback that is still waiting.
 */
#include "account/LoginWebViews.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "account/AccountSettings.h"
#include "account/AppUtils.h"
#include "account/LoginWrapper.h"
#include "account/PravikRedact.h"
#include "core/host/PlexaLauncher.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;
using Nubrex::Pravik::OrderedJson;
using Nubrex::Pravik::Text;
using Nubrex::Pravik::WriteJson;

namespace {

void FrameworkLog(const std::string& text) { DefaultCardPlexaLauncher::Instance().WriteLog(text); }

std::string ValueOf(const Text& text) { return text.value_or(""); }

// Runs a one-shot script callback held in `slot`. It is cleared once it has run, unless it threw (then it stays
// for the next result) or it put a new callback in its place (a page opened from inside the callback).
template <class Callback, class... A>
void RunOnce(Callback& slot, A&&... args) {
  if (!slot) return;
  // The call goes through a copy because the callback may assign `slot` while it is still running;
  // calling `slot` itself would then replace the function in mid-call.
  Callback called = slot;
  try {
    called(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    EngineLog::Error(e.what());
    return;
  } catch (...) {
    EngineLog::Error("unknown error");
    return;
  }
  // If the callback opened another page, `slot` now holds that page's callback and differs from
  // `called`. Clearing it regardless would lose the new page's result.
  if (slot == called) slot = nullptr;
}

}  // namespace

// ---- the hand-over ------------------------------------------------------------------------------------------

ArrivalOrder& ArrivalOrder::Instance() {
  static auto* order = new ArrivalOrder;  // native threads may hand over results during exit
  return *order;
}

// Draining first keeps the order: if a native thread queued A and B now arrives on the main
// thread, A runs before B although its posted Drain has not come yet. That later Drain finds the
// queue empty and returns.
void ArrivalOrder::Run(std::function<void()> fn) {
  if (Nubrex::Pravik::OnMainThread()) {
    Drain();
    fn();
    return;
  }
  {
    std::lock_guard lock(mu_);
    pending_.push_back(std::move(fn));
  }
  Nubrex::Pravik::PostToMain([this] { Drain(); });
}

// Takes one entry per lock and runs it unlocked. An entry may therefore call Run again without
// deadlocking on the non-recursive mutex, and other threads can append while it runs; the loop
// picks those entries up too.
void ArrivalOrder::Drain() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(mu_);
      if (pending_.empty()) return;
      next = std::move(pending_.front());
      pending_.pop_front();
    }
    next();
  }
}

// ---- the account service's web-view handlers ----------------------------------------------------------------

void AccountService::WebViewCallBack(const std::shared_ptr<Velk::VelkWebViewRet>& ret) {
  // The lambda holds its own shared_ptr, so the result stays alive until the main thread gets to
  // it.
  ArrivalOrder::Instance().Run([ret] {
    const int32_t method = ret ? ret->MethodId : 0;
    FrameworkLog("vq 2 WebViewCallBack MethodId = " + std::to_string(method));
    // Only method 10301 uses up the close callback. Other methods, and a null result, which counts
    // as method 0, are just logged and leave it waiting.
    if (method == 10301) RunOnce(LoginWrapper::_WebViewCloseCallback);
  });
}

void AccountService::OnWebViewRetEvent(const std::shared_ptr<Nubrex::Pravik::PravikWebViewRet>& ret) {
  ArrivalOrder::Instance().Run([ret] {
    FrameworkLog("VQ OnWebViewRetEvent  = " + (ret ? Nubrex::Pravik::Shown(ret->ToString()) : std::string()));
    // A null result leaves the callback stored; missing message data reaches the script as an
    // empty string.
    if (ret) RunOnce(LoginWrapper::PravikWebViewRetEvent, ret->MethodNameId, ValueOf(ret->MsgJsonData));
  });
}

// ---- LoginWrapper: web views --------------------------------------------------------------------------------

void LoginWrapper::OpenUrl(const Text& url, bool) { cp::engine::Application::OpenURL(ValueOf(url)); }

void LoginWrapper::OpenUrlFullScreen(const Text& url, WebViewCloseCallback callback) {
  // Stored before the page opens, so that a result arriving during the OpenUrl call already finds
  // its callback.
  _WebViewCloseCallback = std::move(callback);
  const std::string json = WriteJson(OrderedJson{{"WEBVIEW_IS_FULLSCREEN", true}, {"WEBVIEW_TOOL_BAR_ENABLE", false}});
  FrameworkLog(Nubrex::Pravik::Shown("OpenUrl url = " + ValueOf(url) + " extraJson = " + json));
  if (auto* webView = Velk::UnionAdapterAPI::GetWebViewService()) webView->OpenUrl(url, 1, true, true, false, json);
}

std::string LoginWrapper::PravikOpenUrlExtraJson(float windowScale, bool showToolbar) {
  OrderedJson json{{"is_closable", true}, {"webview_window_resizable", false}, {"WEBVIEW_TOOL_BAR_ENABLE", showToolbar}};
  // 0.5 sizes the window, while 0, 1, negative values and NaN, for which both comparisons are
  // false, take the full-screen branch. The JSON thus holds either the scale or the full-screen
  // key, not both.
  if (windowScale > 0 && windowScale < 1) {
    // The scale as the script wrote it (0.3, not the float's 0.30000001192092896).
    char text[32];
    // to_chars writes the shortest text that reads back as the same float, "0.3" for 0.3f, and
    // from_chars reads it as the double 0.3. The text has no terminating zero, so `end` must mark
    // where it stops.
    auto end = std::to_chars(text, text + sizeof text, windowScale).ptr;
    double written = 0;
    std::from_chars(text, end, written);
    json["webview_window_scale"] = written;
  } else {
    json["WEBVIEW_IS_FULLSCREEN"] = true;
  }
  return WriteJson(json);
}

void LoginWrapper::PravikOpenUrl(const Text& url, float windowScale, WebViewRetCallback callback, bool showToolbar,
                                 bool isUseURLEcode, int32_t orientation) {
  PravikWebViewRetEvent = std::move(callback);
  const std::string json = PravikOpenUrlExtraJson(windowScale, showToolbar);
  FrameworkLog(Nubrex::Pravik::Shown("PravikOpenUrl url = " + ValueOf(url) +
                                     " orientation = " + std::to_string(orientation) + " extraJson = " + json));
  Nubrex::Pravik::PravikWebView::OpenUrl(url, static_cast<Nubrex::Pravik::PravikWebViewOrientation>(orientation),
                                         false, isUseURLEcode, json, false);
}

Text LoginWrapper::GetEncodeUrl(const Text& url) { return Nubrex::Pravik::PravikWebView::GetEncodeUrl(url); }

// ---- LoginWrapper: the invitation share ---------------------------------------------------------------------

std::string LoginWrapper::InviteLink(int32_t channelID, const std::string& openID, const std::string& query) {
  // Channel 1 selects lumioAppId and any other channel zunoAppId. The query is added without a
  // separator, so it must bring its own: "&room=5" ends the link in "msg_heart&room=5".
  const auto& settings = AccountSettings::Get();
  return settings.inviteBase + "/public/vqapp/vqInviteLink.html?appid=" +
         (channelID == 1 ? settings.lumioAppId : settings.zunoAppId) +
         "&pf=invite&from=androidzuno&plat=zuno&originuin=" + CryptoHelper::URLEncode(openID) +
         "&ADTAG=gameobj.msg_heart" + query;
}

void LoginWrapper::Share(int32_t type, const Text& strtitle, const Text& strcontent, const Text& thumpath,
                         const Text& strurl, const Text& query, ShareDelegate) {
  // The account result supplies both the channel to send through and the open ID for the default
  // link, so a call before login throws instead of sending a link without an inviter.
  auto* account = Velk::UnionAdapterAPI::GetAccountService();
  auto ret = account ? account->GetAccountResult() : nullptr;
  if (!ret) throw std::runtime_error("Share needs an account result: no login has completed yet");
  auto* friends = Velk::UnionAdapterAPI::GetFriendService();
  if (!friends) throw std::runtime_error("Share needs the adapter's friend service");

  auto info = std::make_shared<Velk::VelkFriendReqInfo>();
  info->Type = type == 0 ? 10001 : type;  // Friend_REQ_LINK
  info->Title = strtitle;
  info->Description = strcontent;
  info->Link = strurl;
  info->ThumbPath = thumpath;
  // A null or empty link is replaced by the invitation page. When the script gives its own link,
  // `query` is not used.
  if (!strurl || strurl->empty()) info->Link = InviteLink(ret->ChannelID, ValueOf(ret->OpenId), ValueOf(query));

  EngineLog::Info(Nubrex::Pravik::Shown(
      "ShareService.Share Type = " + std::to_string(info->Type) + ", Title = " + ValueOf(info->Title) +
      ", Description = " + ValueOf(info->Description) + ", Link = " + ValueOf(info->Link) + ", ThumbPath = " +
      ValueOf(info->ThumbPath) + ", ExtraJson = " + ValueOf(info->ExtraJson) + ", channelid=" + ValueOf(ret->Channel)));
  friends->SendMessage(info, ret->Channel);
}

}  // namespace VozIrarozari
