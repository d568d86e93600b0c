/*
 * Ties the adapter's C++ types to the names, kinds and base types under which scripts know them.
 * The declarations here give a type its identity; its members come from the matching
 * JASPEL_REFLECT bodies, so a type scripts should use needs both. Results name VelkBaseResult as
 * their base and concrete services name their interface, which is how the shared members are
 * described just once. InstallScriptShapes completes the picture with the callback shapes for
 * events.
 */
#pragma once
// The unified account adapter's types as scripts name them.
#include "account/PravikScriptTypes.h"
#include "account/VelkServices.h"
#include "core/binding/HostType.h"

// Declared as a class although it holds codes, in line with its description, which gives it a
// constructor and constants.
JASPEL_CLASS(Velk::VelkErrorCode, "Velk.VelkErrorCode");
// The enums' script names, like the others here, are spelled out as strings, so renaming a C++
// type leaves scripts unaffected until the string changes too.
JASPEL_ENUM(Velk::VelkMethodID, "Velk.VelkMethodID");
JASPEL_ENUM(Velk::VelkFriendReqType, "Velk.VelkFriendReqType");
JASPEL_ENUM(Velk::VelkFunnelStep, "Velk.VelkFunnelStep");
JASPEL_CLASS(Velk::VelkBaseResult, "Velk.VelkBaseResult");
// The third argument is the base type. The description of VelkLoginResult lists just its own
// fields, so without this argument RetCode and the other common fields would not be tied to it.
JASPEL_CLASS(Velk::VelkLoginResult, "Velk.VelkLoginResult", Velk::VelkBaseResult);
// No third argument: this record stands alone and carries no result fields.
JASPEL_CLASS(Velk::VelkAccountProfile, "Velk.VelkAccountProfile");
JASPEL_CLASS(Velk::VelkAccountResult, "Velk.VelkAccountResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkQrCodeResult, "Velk.VelkQrCodeResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkIDTokenResult, "Velk.VelkIDTokenResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkExtendResult, "Velk.VelkExtendResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkPersonInfo, "Velk.VelkPersonInfo");
JASPEL_CLASS(Velk::VelkFriendResult, "Velk.VelkFriendResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkNoticePictureInfo, "Velk.VelkNoticePictureInfo");
JASPEL_CLASS(Velk::VelkNoticeTextInfo, "Velk.VelkNoticeTextInfo");
JASPEL_CLASS(Velk::VelkNoticeInfo, "Velk.VelkNoticeInfo");
JASPEL_CLASS(Velk::VelkNoticeRet, "Velk.VelkNoticeRet", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkPushResult, "Velk.VelkPushResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkDeviceLevelResult, "Velk.VelkDeviceLevelResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkToolsResult, "Velk.VelkToolsResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkToolsFreeFlowInfo, "Velk.VelkToolsFreeFlowInfo");
JASPEL_CLASS(Velk::VelkToolsFreeFlowResult, "Velk.VelkToolsFreeFlowResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkDNSResult, "Velk.VelkDNSResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkDetectNetworkResult, "Velk.VelkDetectNetworkResult", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkCutoutRect, "Velk.VelkCutoutRect");
JASPEL_CLASS(Velk::VelkCutoutInfo, "Velk.VelkCutoutInfo", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkWebViewRet, "Velk.VelkWebViewRet", Velk::VelkBaseResult);
JASPEL_CLASS(Velk::VelkFriendReqInfo, "Velk.VelkFriendReqInfo");
JASPEL_CLASS(Velk::VelkLocalNotification, "Velk.VelkLocalNotification");
// The name follows the .NET notation for a generic type: `1 means one type argument, and the
// brackets hold that argument's name. It has to match the name declared for the element above,
// here Velk.VelkPersonInfo. The C++ type passes as one macro argument because it contains no
// comma.
JASPEL_HOST_LIST(Velk::List<Velk::VelkPersonInfo>::element_type,
                 "System.Collections.Generic.List`1[Velk.VelkPersonInfo]");
JASPEL_HOST_LIST(Velk::List<Velk::VelkNoticePictureInfo>::element_type,
                 "System.Collections.Generic.List`1[Velk.VelkNoticePictureInfo]");
JASPEL_HOST_LIST(Velk::List<Velk::VelkNoticeTextInfo>::element_type,
                 "System.Collections.Generic.List`1[Velk.VelkNoticeTextInfo]");
JASPEL_HOST_LIST(Velk::List<Velk::VelkNoticeInfo>::element_type,
                 "System.Collections.Generic.List`1[Velk.VelkNoticeInfo]");
JASPEL_HOST_LIST(Velk::List<Velk::VelkCutoutRect>::element_type,
                 "System.Collections.Generic.List`1[Velk.VelkCutoutRect]");
// The interfaces are declared before the concrete services that name them as their base.
JASPEL_INTERFACE(Velk::ISDKService, "Velk.ISDKService");
JASPEL_INTERFACE(Velk::IAccountService, "Velk.IAccountService");
JASPEL_INTERFACE(Velk::IFriendService, "Velk.IFriendService");
JASPEL_INTERFACE(Velk::IExtendService, "Velk.IExtendService");
JASPEL_INTERFACE(Velk::ICrashService, "Velk.ICrashService");
JASPEL_INTERFACE(Velk::INoticeService, "Velk.INoticeService");
JASPEL_INTERFACE(Velk::IPushService, "Velk.IPushService");
JASPEL_INTERFACE(Velk::IReportService, "Velk.IReportService");
JASPEL_INTERFACE(Velk::IToolsService, "Velk.IToolsService");
JASPEL_INTERFACE(Velk::IWebViewService, "Velk.IWebViewService");
JASPEL_CLASS(Velk::UnionAdapterAPI, "Velk.UnionAdapterAPI");
JASPEL_CLASS(Velk::Pravik::DataConverter, "Velk.Pravik.DataConverter");
// The concrete root service; scripts reach its operations through the ISDKService base given here.
JASPEL_CLASS(Velk::Pravik::SDKService, "Velk.Pravik.SDKService", Velk::ISDKService);
// Each concrete service is paired with its own interface, and the pairing must agree with the C++
// inheritance.
JASPEL_CLASS(Velk::Pravik::PravikAccountService, "Velk.Pravik.PravikAccountService", Velk::IAccountService);
JASPEL_CLASS(Velk::Pravik::PravikFriendService, "Velk.Pravik.PravikFriendService", Velk::IFriendService);
JASPEL_CLASS(Velk::Pravik::PravikExtendService, "Velk.Pravik.PravikExtendService", Velk::IExtendService);
JASPEL_CLASS(Velk::Pravik::PravikCrashService, "Velk.Pravik.PravikCrashService", Velk::ICrashService);
JASPEL_CLASS(Velk::Pravik::PravikNoticeService, "Velk.Pravik.PravikNoticeService", Velk::INoticeService);
JASPEL_CLASS(Velk::Pravik::PravikPushService, "Velk.Pravik.PravikPushService", Velk::IPushService);
JASPEL_CLASS(Velk::Pravik::PravikReportService, "Velk.Pravik.PravikReportService", Velk::IReportService);
JASPEL_CLASS(Velk::Pravik::PravikToolsService, "Velk.Pravik.PravikToolsService", Velk::IToolsService);
JASPEL_CLASS(Velk::Pravik::PravikWebViewService, "Velk.Pravik.PravikWebViewService", Velk::IWebViewService);

namespace Velk {
// Adds, to the account layer's shapes of every new script environment, those in which scripts subscribe to the
// adapter's events. Call after the bridge's InstallScriptShapes.
void InstallScriptShapes();
}  // namespace Velk
