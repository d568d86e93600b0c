// The game-cloud core as scripts reach it through the reflection path: the facade, the base-library wrapper
// and its services, the log filter, and the enumerations. The types are named for scripts here: no other code
// of the program hands them to the binding layer. The init record and `Initialize` are left out on purpose:
// the record carries the game's secret key, which scripts never see.
#include <memory>

#include "cloud/connector/ConnectorTypes.h"
#include "cloud/core/ADebug.h"
#include "cloud/core/Nubrex.h"
#include "cloud/core/NubrexCore.h"
#include "core/binding/Binder.h"

// Pairs C++ types with the names scripts use. The text is independent of the C++ name: changing it
// breaks scripts, while renaming the C++ type alone does not. The types are fully qualified
// because the using directives come further down.
JASPEL_ENUM(Nubrex::LogPriority, "Nubrex.LogPriority");
JASPEL_ENUM(Nubrex::PlinthLogPriority, "Nubrex.PlinthLogPriority");
JASPEL_ENUM(Nubrex::PlinthLogMode, "Nubrex.PlinthLogMode");
JASPEL_ENUM(Nubrex::PlinthLogExceedOp, "Nubrex.PlinthLogExceedOp");
JASPEL_ENUM(Nubrex::NetworkState, "Nubrex.NetworkState");
JASPEL_ENUM(Nubrex::NetworkType, "Nubrex.NetworkType");
JASPEL_ENUM(Nubrex::DetailNetworkState, "Nubrex.DetailNetworkState");
JASPEL_ENUM(Nubrex::FiveGState, "Nubrex.FiveGState");
JASPEL_ENUM(Nubrex::Carrier, "Nubrex.Carrier");
JASPEL_CLASS(Nubrex::ADebug, "Nubrex.ADebug");
// Named inside ADebug, which keeps it apart from the top-level Nubrex.LogPriority: this one has
// four values, the other six.
JASPEL_NESTED_ENUM(Nubrex::ADebug::LogPriority, Nubrex::ADebug, "LogPriority");
JASPEL_CLASS(Nubrex::UserInfo, "Nubrex.UserInfo");
JASPEL_CLASS(Nubrex::DetailNetworkInfo, "Nubrex.DetailNetworkInfo");
// The interface is named, not the concrete Nubrex class, so members found only on the latter, such
// as logEvent and the Plugin_ calls, are not bound here.
JASPEL_CLASS(Nubrex::INubrex, "Nubrex.INubrex");
JASPEL_CLASS(Nubrex::NubrexCore, "Nubrex.NubrexCore");
JASPEL_CLASS(Nubrex::NubrexGameLog, "Nubrex.NubrexGameLog");
JASPEL_CLASS(Nubrex::NubrexSDKLog, "Nubrex.NubrexSDKLog");
JASPEL_CLASS(Nubrex::UnispanService, "Nubrex.UnispanService");
JASPEL_CLASS(Nubrex::RemoteConfig, "Nubrex.RemoteConfig");
JASPEL_CLASS(Nubrex::NetworkService, "Nubrex.NetworkService");
JASPEL_CLASS(Nubrex::AndroidResourceTools, "Nubrex.AndroidResourceTools");

using namespace Jaspel::bind;
using namespace Nubrex;

// One enumeration value: a static constant of its class.
#define VALUE(NAME) .constant(#NAME, E::NAME)

// VALUE relies on the local alias E, so each of these blocks must declare it first: VALUE(Debug)
// becomes .constant("Debug", E::Debug). A value added to the C++ enumeration stays invisible to
// scripts until it is listed here.
JASPEL_REFLECT(LogPriority) {
    using E = LogPriority;
    return Class<E>() VALUE(Debug) VALUE(Info) VALUE(Warning) VALUE(Event) VALUE(Error) VALUE(None);
}
// Has the same value names as LogPriority but is a separate type: this one goes to the
// base-library log calls, the other to the facade's logger.
JASPEL_REFLECT(PlinthLogPriority) {
    using E = PlinthLogPriority;
    return Class<E>() VALUE(Debug) VALUE(Info) VALUE(Warning) VALUE(Event) VALUE(Error) VALUE(None);
}
JASPEL_REFLECT(PlinthLogMode) {
    using E = PlinthLogMode;
    return Class<E>() VALUE(SyncNoCompressNoEncryt) VALUE(AsyncCompressNoEncryt) VALUE(AsyncCompressEncryt);
}
JASPEL_REFLECT(PlinthLogExceedOp) {
    using E = PlinthLogExceedOp;
    return Class<E>() VALUE(FileDelete) VALUE(NoAppend);
}
JASPEL_REFLECT(NetworkState) {
    using E = NetworkState;
    return Class<E>() VALUE(NotReachable) VALUE(ReachableViaWWAN) VALUE(ReachableViaWiFi) VALUE(ReachableViaOthers);
}
// Scripts see spellings such as NetworkTpye4G exactly as the enumerators have them, so renaming an
// enumerator also renames the script constant.
JASPEL_REFLECT(NetworkType) {
    using E = NetworkType;
    return Class<E>() VALUE(NetworkTpyeUnknow) VALUE(NetworkTpye2G) VALUE(NetworkTpye3G) VALUE(NetworkTpye4G) VALUE(NetworkTpye5G);
}
// Divides mobile access into five values, 2G to 5G plus UNKNOWN, where NetworkState has the single
// ReachableViaWWAN. Names such as NotReachable occur in both enumerations, but the types are
// distinct.
JASPEL_REFLECT(DetailNetworkState) {
    using E = DetailNetworkState;
    return Class<E>() VALUE(NotReachable) VALUE(Reserve1) VALUE(ReachableViaWiFi) VALUE(ReachableViaOthers) VALUE(ReachableViaWWAN_UNKNOWN) VALUE(ReachableViaWWAN_2G) VALUE(ReachableViaWWAN_3G) VALUE(ReachableViaWWAN_4G) VALUE(ReachableViaWWAN_5G);
}
JASPEL_REFLECT(FiveGState) {
    using E = FiveGState;
    return Class<E>() VALUE(kOVERRIDE_NETWORK_TYPE_NONE) VALUE(kOVERRIDE_NETWORK_TYPE_LTE_CA) VALUE(kOVERRIDE_NETWORK_TYPE_LTE_ADVANCED_PRO) VALUE(kOVERRIDE_NETWORK_TYPE_NR_NSA) VALUE(kOVERRIDE_NETWORK_TYPE_NR_NSA_MMWAVE);
}
// None and Unknown are separate values, so a script that tests for a missing carrier has to
// consider both.
JASPEL_REFLECT(Carrier) {
    using E = Carrier;
    return Class<E>() VALUE(None) VALUE(Unknown) VALUE(ChinaMobile) VALUE(ChinaUnicom) VALUE(ChinaTelecom) VALUE(ChinaSpacecom);
}
// Has no Debug or Warning; the facade's SetLogger turns those two into Info.
JASPEL_REFLECT(ADebug::LogPriority) {
    using E = ADebug::LogPriority;
    return Class<E>() VALUE(Info) VALUE(Event) VALUE(Error) VALUE(None);
}
#undef VALUE

JASPEL_REFLECT(ADebug) {
    // Level is overloaded in C++, so overload<> selects the getter and
    // overload<ADebug::LogPriority> the setter, and together they form one property. Even reading
    // it creates the default plug-in. Plug-in registration, LogException and LogHex are not bound,
    // so scripts can write messages and set the level but cannot add a logger from here.
    return Class<ADebug>()
        .noConstructor()
        .property("Level", overload<>(&ADebug::Level), overload<ADebug::LogPriority>(&ADebug::Level))
        .method("Log", &ADebug::Log, {arg("message")})
        .method("LogEvent", &ADebug::LogEvent, {arg("message")})
        .method("LogError", &ADebug::LogError, {arg("message")})
        .method("SetLogFile", &ADebug::SetLogFile, {arg("enable")});
}

JASPEL_REFLECT(UserInfo) {
    // Scripts can build the record empty and fill in the fields, or pass both values at once; the
    // argument order is channel, then open id.
    return Class<UserInfo>()
        .ctor<>()
        .ctor<int32_t, std::string>({arg("channelID"), arg("openID")})
        .field("ChannelID", &UserInfo::ChannelID)
        .field("OpenID", &UserInfo::OpenID);
}

JASPEL_REFLECT(DetailNetworkInfo) {
    // Scripts normally receive a filled record from NetworkService.GetDetailNetworkInfo; one they
    // construct themselves is not connected to the network state.
    return Class<DetailNetworkInfo>()
        .ctor<>()
        .field("DetailState", &DetailNetworkInfo::DetailState)
        .field("Carrier", &DetailNetworkInfo::Carrier)
        .field("CarrierCode", &DetailNetworkInfo::CarrierCode)
        .field("SSID", &DetailNetworkInfo::SSID)
        .field("BSSID", &DetailNetworkInfo::BSSID)
        .field("CurrentAPN", &DetailNetworkInfo::CurrentAPN);
}

JASPEL_REFLECT(INubrex) {
    // Instance returns the address of the singleton, so scripts work on the same facade as C++
    // code, and reading it creates the facade if needed. SetUserInfo takes a shared pointer, which
    // keeps the record alive during the call, and passes on the raw one; a null record becomes a
    // null pointer, which the facade ignores. The connector calls are free functions in C++: the
    // unnamed INubrex* parameter is there so that scripts can call them as methods of the facade.
    return Class<INubrex>()
        .noConstructor()
        .property("Instance", +[] { return &INubrex::Instance(); })
        .method("SwitchPlugin", &INubrex::SwitchPlugin, {arg("pluginName")})
        .method("SetUserInfo", member(+[](INubrex* n, std::shared_ptr<UserInfo> info) { n->SetUserInfo(info.get()); }),
                {arg("userInfo")})
        .method("GetInstanceId", &INubrex::GetInstanceId)
        .method("CreateConnector",
                member(+[](INubrex*, ConnectorType type, bool manualUpdate, bool autoReconnect, bool autoLogin) {
                    // The two CreateConnector bindings differ in the type of the fourth argument
                    // alone. Here it is a bool, so C++ overload resolution picks the autoLogin
                    // form.
                    return CreateConnector(type, manualUpdate, autoReconnect, autoLogin);
                }),
                {arg("type"), arg("manualUpdate"), arg("autoReconnect"), arg("autoLogin")})
        .method("CreateConnector",
                member(+[](INubrex*, ConnectorType type, bool manualUpdate, bool autoReconnect, int32_t modeMask) {
                    // modeMask must stay an int32_t: declared as bool it would still compile but
                    // call the autoLogin form, reducing a mask such as 6 to true.
                    return CreateConnector(type, manualUpdate, autoReconnect, modeMask);
                }),
                {arg("type"), arg("manualUpdate"), arg("autoReconnect"), arg("modeMask")})
        .method("DestroyConnector",
                member(+[](INubrex*, std::shared_ptr<IConnector> connector) { DestroyConnector(connector); }),
                {arg("connector")})
        .method("CreateFenrowConnector",
                member(+[](INubrex*, bool manualUpdate) { return CreateFenrowConnector(manualUpdate); }),
                {arg("manualUpdate")})
        .method("DestroyFenrowConnector",
                member(+[](INubrex*, std::shared_ptr<IFenrowConnector> connector) { DestroyFenrowConnector(connector); }),
                {arg("connector")});
}

JASPEL_REFLECT(NubrexCore) {
    // Initialize can be bound here because it takes no record. Its once-only flag is shared with
    // C++ callers, so a script that comes second gets 0 and changes nothing. OnApplicationQuit
    // releases the library's instance for the whole process, not just for the calling script.
    return Class<NubrexCore>()
        .noConstructor()
        .property("Instance", +[] { return &NubrexCore::Instance(); })
        .method("Initialize", &NubrexCore::Initialize)
        .method("SetLogLevel", &NubrexCore::SetLogLevel, {arg("level")})
        .method("SetLogMode", &NubrexCore::SetLogMode, {arg("mode")})
        .method("SetRemoteConfigUrl", &NubrexCore::SetRemoteConfigUrl, {arg("url")})
        .method("ClearRemoteConfigCache", &NubrexCore::ClearRemoteConfigCache)
        .method("SetUserInfo", &NubrexCore::SetUserInfo, {arg("channelid"), arg("openid")})
        .method("SetSPID", &NubrexCore::SetSPID, {arg("spid")})
        .method("SetConfig", &NubrexCore::SetConfig, {arg("section"), arg("key"), arg("setvalue")})
        .method("OnApplicationQuit", &NubrexCore::OnApplicationQuit);
}

JASPEL_REFLECT(NubrexGameLog) {
    using G = NubrexGameLog;
    // SetOption is bound twice under one name, and the value's type, integer or text, selects the
    // overload. The explicit overload<> casts are needed because &G::SetOption alone is ambiguous.
    return Class<G>()
        .noConstructor()
        .property("Instance", +[] { return &G::Instance(); })
        .method("SetLogLevel", &G::SetLogLevel, {arg("level")})
        .method("GetLogLevel", &G::GetLogLevel)
        .method("SetOption", overload<const std::string&, int32_t>(&G::SetOption), {arg("key"), arg("value")})
        .method("SetOption", overload<const std::string&, const std::string&>(&G::SetOption), {arg("key"), arg("value")})
        .method("Init", &G::Init)
        .method("Log", &G::Log, {arg("priority"), arg("log"), arg("file"), arg("line"), arg("function"), arg("tag")})
        .method("RemoveLogFile", &G::RemoveLogFile, {arg("hoursAgo"), arg("logFileNumLimit")});
}

JASPEL_REFLECT(NubrexSDKLog) {
    // Bound straight from the concrete class; its interface INubrexSDKLog is not named for
    // scripts.
    return Class<NubrexSDKLog>()
        .noConstructor()
        .property("Instance", +[] { return &NubrexSDKLog::Instance(); })
        .method("SetLogLevel", &NubrexSDKLog::SetLogLevel, {arg("sdkName"), arg("level")})
        .method("SetAllLogLevel", &NubrexSDKLog::SetAllLogLevel, {arg("level")});
}

JASPEL_REFLECT(UnispanService) {
    using U = UnispanService;
    // GetTraceId and CreateContext return a std::optional, so scripts must be ready for no value,
    // which also covers an empty text from the library. The span calls return nothing, so a script
    // gets no sign of whether they succeeded.
    return Class<U>()
        .noConstructor()
        .property("Instance", +[] { return &U::Instance(); })
        .method("GetTraceId", &U::GetTraceId)
        .method("CreateContext", &U::CreateContext, {arg("parentContext"), arg("privateType")})
        .method("SpanStart", &U::SpanStart, {arg("context"), arg("name"), arg("caller"), arg("callee")})
        .method("SpanFlush", &U::SpanFlush, {arg("context"), arg("key"), arg("value")})
        .method("SpanFinish", &U::SpanFinish, {arg("context"), arg("errCode"), arg("errMsg")});
}

JASPEL_REFLECT(RemoteConfig) {
    using R = RemoteConfig;
    // Reading Instance for the first time also registers the native refresh callback. The refresh
    // event itself is not bound, so scripts see new values by calling the getters again. GetString
    // can return an empty text even when a default was given, so scripts that need a fallback must
    // test for that.
    return Class<R>()
        .noConstructor()
        .property("Instance", +[] { return &R::Instance(); })
        .method("GetInt", &R::GetInt, {arg("key"), arg("defaultValue")})
        .method("GetLong", &R::GetLong, {arg("key"), arg("defaultValue")})
        .method("GetString", &R::GetString, {arg("key"), arg("defaultValue")})
        .method("GetBool", &R::GetBool, {arg("key"), arg("defaultValue")})
        .method("GetDouble", &R::GetDouble, {arg("key"), arg("defaultValue")});
}

JASPEL_REFLECT(NetworkService) {
    using N = NetworkService;
    // The handler functions and the event are not bound, so scripts poll the state.
    // GetDetailNetworkInfo returns by value in C++; the wrapper moves the result into a shared
    // object that the script can hold. It is a snapshot: later network changes do not alter it,
    // and another call gives a separate object.
    return Class<N>()
        .noConstructor()
        .property("Instance", +[] { return &N::Instance(); })
        .method("GetNetworkState", &N::GetNetworkState)
        .method("GetDetailNetworkInfo",
                member(+[](N* n) { return std::make_shared<DetailNetworkInfo>(n->GetDetailNetworkInfo()); }));
}

JASPEL_REFLECT(AndroidResourceTools) {
    // GetResourceID is static, so there is no Instance property. The type check is not bound
    // separately: scripts see a refused type as the result 0.
    return Class<AndroidResourceTools>()
        .noConstructor()
        .method("GetResourceID", &AndroidResourceTools::GetResourceID, {arg("resName"), arg("typeName")});
}
