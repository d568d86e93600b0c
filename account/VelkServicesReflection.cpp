// The other services of the unified account adapter as scripts reach them through the reflection path: friends,
// extensions, crash, notices, push, reports, tools and web views (their interfaces and implementations).
#include "account/VelkServiceDeclarations.h"

using namespace Jaspel::bind;
using namespace Velk;
using namespace Velk::Pravik;

template <class I>
Class<I> FriendServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikFriendService, VelkBaseResult, FriendBaseEvents)
      EVENT(PravikFriendService, VelkFriendResult, QuereyFriendEvents)
          .method("SendMessage", &I::SendMessage, {arg("info"), arg("channel")})
          .method("Share", &I::Share, {arg("info"), arg("channel")})
          .method("QueryFriends", &I::QueryFriends,
                  {arg("page"), arg("count"), arg("isInGame"), arg("channel"), arg("subChannel"), arg("extraJson")})
          .method("AddFriend", &I::AddFriend, {arg("info"), arg("channel")});
}
// Invoke is the only method here. Going by its argument names, the target method and its
// parameters travel as values of the call, so a new target needs no new entry in this list.
template <class I>
Class<I> ExtendServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikExtendService, VelkExtendResult, ExtendRetEvents)
      .method("Invoke", &I::Invoke, {arg("channel"), arg("extendMethodName"), arg("paramsJson")});
}
// The one list of the eight without an EVENT: SetCrashCallback is bound as a plain method instead.
template <class I>
Class<I> CrashServiceMembers(Class<I>&& k) {
  // Three entries, SetCrashCallback, InitCrash and CloseCrashReport, register no argument names.
  // The "k" in SetUserValue is a quoted argument name and has nothing to do with the builder
  // parameter k.
  return std::move(k)
      .method("LogInfo", &I::LogInfo, {arg("level"), arg("tag"), arg("log")})
      .method("SetUserValue", &I::SetUserValue, {arg("k"), arg("v")})
      .method("SetUserId", &I::SetUserId, {arg("userId")})
      .method("SetCrashCallback", &I::SetCrashCallback)
      .method("InitCrash", &I::InitCrash)
      .method("SetAutoReportLogLevel", &I::SetAutoReportLogLevel, {arg("level")})
      .method("ReportException", &I::ReportException,
              {arg("type"), arg("exceptionName"), arg("exceptionMsg"), arg("exceptionStack"), arg("extInfo")})
      .method("CloseCrashReport", &I::CloseCrashReport);
}
template <class I>
Class<I> NoticeServiceMembers(Class<I>&& k) {
  // An arg holds a name and no index, so its place in the list is all that ties it to a parameter.
  // When LoadNoticeData gains, loses or moves a parameter, this list has to change in the same
  // order.
  return std::move(k) EVENT(PravikNoticeService, VelkNoticeRet, NoticeResultEvents)
      .method("LoadNoticeData", &I::LoadNoticeData,
              {arg("noticeGroup"), arg("language"), arg("region"), arg("partition"), arg("extraJson")});
}
// The channel comes first in each argument list of this service, while the friend service puts it
// after the info. Check the order when an entry is copied from one list to the other.
template <class I>
Class<I> PushServiceMembers(Class<I>&& k) {
  // The deeper indent after the second EVENT is layout only: both events and all the methods
  // belong to one flat chain on the same builder.
  return std::move(k) EVENT(PravikPushService, VelkBaseResult, PushBaseResultEvents)
      EVENT(PravikPushService, VelkPushResult, PushNotificationEvents)
          .method("RegisterPush", &I::RegisterPush, {arg("channel"), arg("account")})
          .method("UnregisterPush", &I::UnregisterPush, {arg("channel")})
          .method("SetTag", &I::SetTag, {arg("channel"), arg("tag")})
          .method("DeleteTag", &I::DeleteTag, {arg("channel"), arg("tag")})
          .method("AddLocalNotification", &I::AddLocalNotification, {arg("channel"), arg("localNotification")})
          .method("ClearLocalNotifications", &I::ClearLocalNotifications, {arg("channel")})
          .method("SetAccount", &I::SetAccount, {arg("channel"), arg("account")})
          .method("DeleteAccount", &I::DeleteAccount, {arg("channel"), arg("account")});
}
// Argument names are registered as they are spelt, and the spelling varies within this list:
// extra_json, extraJson, paramsJson and extra_josn are four different names. Changing one to match
// another changes what is registered.
template <class I>
Class<I> ReportServiceMembers(Class<I>&& k) {
  // ReportLoginStep and ReportPayStep name the same five arguments as ReportCustomEventStep
  // without its leading eventName, so a change to the step arguments usually touches three
  // entries. ReportBinary lists data and length as separate arguments, so the length has to come
  // from the caller.
  return std::move(k) EVENT(PravikReportService, VelkDeviceLevelResult, DeviceLevelResultEvents)
      .method("InitReport", &I::InitReport, {arg("channel")})
      .method("ReportEvent", &I::ReportEvent,
              {arg("eventName"), arg("paramsDic"), arg("spChannels"), arg("isRealTime")})
      .method("SetPushToken", &I::SetPushToken, {arg("pushToken")})
      .method("GetInstanceID", &I::GetInstanceID, {arg("channel")})
      .method("ReportRevenue", &I::ReportRevenue,
              {arg("eventName"), arg("paramsDic"), arg("currency"), arg("revenueValue"), arg("specificChannel"),
               arg("extraJson")})
      .method("ReportBinary", &I::ReportBinary, {arg("eventName"), arg("data"), arg("length"), arg("specificChannel")})
      .method("FlushOVERSAEvents", &I::FlushOVERSAEvents)
      .method("StartTraceRoute", &I::StartTraceRoute, {arg("id")})
      .method("StopTraceRoute", &I::StopTraceRoute)
      .method("MarkSessionLoad", &I::MarkSessionLoad, {arg("sessionName"), arg("extra_json")})
      .method("SetSessionExtraParam", &I::SetSessionExtraParam, {arg("extra_json")})
      .method("MarkSessionClosed", &I::MarkSessionClosed)
      .method("PostNetworkLatencyInSession", &I::PostNetworkLatencyInSession, {arg("latencyMs")})
      .method("ReportCustomEventStep", &I::ReportCustomEventStep,
              {arg("eventName"), arg("step"), arg("stepName"), arg("result"), arg("errorCode"), arg("paramsJson")})
      .method("ReportLoginStep", &I::ReportLoginStep,
              {arg("step"), arg("stepName"), arg("result"), arg("errorCode"), arg("paramsJson")})
      .method("ReportPayStep", &I::ReportPayStep,
              {arg("step"), arg("stepName"), arg("result"), arg("errorCode"), arg("paramsJson")})
      .method("GetDeviceLevel", &I::GetDeviceLevel)
      .method("QueryDeviceLevel", &I::QueryDeviceLevel)
      .method("SetDeviceLevel", &I::SetDeviceLevel, {arg("level")})
      .method("RequestTrackingAuthorization", &I::RequestTrackingAuthorization)
      .method("CollectionStop", &I::CollectionStop)
      .method("CollectionResume", &I::CollectionResume)
      .method("GetDeviceInfo", &I::GetDeviceInfo, {arg("extra_josn")})
      .method("RestartAnalytics", &I::RestartAnalytics)
      .method("StopAnalytics", &I::StopAnalytics)
      .method("ReportFunnel", &I::ReportFunnel, {arg("step_name"), arg("error_code")})
      .method("ReportFunnelCustomEvent", &I::ReportFunnelCustomEvent,
              {arg("l1_event_name"), arg("l2_event_name"), arg("error_code")});
}
template <class I>
Class<I> ToolsServiceMembers(Class<I>&& k) {
  // Six events open the chain, each with its own result type. Further down, the word template
  // before genericMethod is needed because the builder's type depends on I: without it the
  // compiler would read the following < as a comparison.
  return std::move(k) EVENT(PravikToolsService, VelkToolsResult, ToolsResultEvents)
      EVENT(PravikToolsService, VelkToolsFreeFlowResult, ToolsFreeFlowResultEvents)
          EVENT(PravikToolsService, VelkDetectNetworkResult, DetectNetWortResultEvents)
              EVENT(PravikToolsService, VelkCutoutInfo, CutoutResultEvents)
                  EVENT(PravikToolsService, VelkDNSResult, DNSResultEvents)
                      EVENT(PravikToolsService, VelkBaseResult, DeepLinkResultEvent)
                          .method("IsAppInstalled", &I::IsAppInstalled, {arg("channel"), arg("extra")})
                          .method("OpenDeepLink", &I::OpenDeepLink, {arg("link")})
                          .method("ConvertShortUrl", &I::ConvertShortUrl, {arg("url"), arg("typeMark")})
                          .method("GetFreeFlowInfo", &I::GetFreeFlowInfo, {arg("key"), arg("extra")})
                          .method("OpenSevrinWebView", &I::OpenSevrinWebView, {arg("jsonStr")})
                          .method("ReportSevrin", &I::ReportSevrin, {arg("serialNumber")})
                          .method("ShowRatingAlert", &I::ShowRatingAlert)
                          .template genericMethod<bool>("GetConfig", &IToolsService::GetConfig<bool>,
                                                        {arg("key"), arg("defValue"), arg("project")})
                          .template genericMethod<std::string>("GetConfig", &IToolsService::GetConfig<std::string>,
                                                               {arg("key"), arg("defValue"), arg("project")})
                          .template genericMethod<int32_t>("GetConfig", &IToolsService::GetConfig<int32_t>,
                                                           {arg("key"), arg("defValue"), arg("project")})
                          .method("UpdateConfig", &I::UpdateConfig, {arg("configsDic"), arg("project")})
                          .method("GetConfigChannel", &I::GetConfigChannel)
                          .method("GetIpByHost", &I::GetIpByHost, {arg("host")})
                          .method("QueryIpByHost", &I::QueryIpByHost, {arg("host")})
                          .method("GetSDKVersion", &I::GetSDKVersion)
                          .method("LoadCutoutData", &I::LoadCutoutData)
                          .method("StartDetectNetwork", &I::StartDetectNetwork, {arg("id")})
                          .method("RemoveHostCache", &I::RemoveHostCache, {arg("host")})
                          .method("SetDNSRegion", &I::SetDNSRegion, {arg("region")});
}
template <class I>
Class<I> WebViewServiceMembers(Class<I>&& k) {
  // OpenUrl names its display arguments screenOrientation and fullScreenEnable, while
  // OpenGameDataAuthCenter and OpenDeleteAccountUrl use screenType and isFullScreen. The names
  // cannot be carried over from one entry to the other.
  return std::move(k) EVENT(PravikWebViewService, VelkWebViewRet, WebViewRetEvents)
      .method("OpenUrl", &I::OpenUrl,
              {arg("url"), arg("screenOrientation"), arg("fullScreenEnable"), arg("encryptEnable"),
               arg("systemBrowserEnable"), arg("extraJson")})
      .method("GetEncodeUrl", &I::GetEncodeUrl, {arg("url")})
      .method("CallJS", &I::CallJS, {arg("jsonJsParam")})
      .method("OpenOktraCenter", &I::OpenOktraCenter,
              {arg("gameName"), arg("actChannelId"), arg("zoneId"), arg("platformId"), arg("partitionId"),
               arg("roleId"), arg("screenType"), arg("extraJson")})
      .method("OpenGameDataAuthCenter", &I::OpenGameDataAuthCenter,
              {arg("url"), arg("screenType"), arg("isFullScreen"), arg("extraJson")})
      .method("Close", &I::Close)
      .method("OpenDeleteAccountUrl", &I::OpenDeleteAccountUrl,
              {arg("url"), arg("screenType"), arg("isFullScreen"), arg("extraJson")})
      .method("SetPosition", &I::SetPosition, {arg("x"), arg("y"), arg("width"), arg("height")});
}

// Each line pairs a service name with its implementation class; the first name followed by Members
// is the name of a template above. There are eight lists and eight lines, and they stand below the
// templates so that those are already declared here. A new service needs both a list and a line.
SERVICE(FriendService, PravikFriendService)
SERVICE(ExtendService, PravikExtendService)
SERVICE(CrashService, PravikCrashService)
SERVICE(NoticeService, PravikNoticeService)
SERVICE(PushService, PravikPushService)
SERVICE(ReportService, PravikReportService)
SERVICE(ToolsService, PravikToolsService)
SERVICE(WebViewService, PravikWebViewService)
