// The script-facing services as scripts reach them through the reflection path: device facts, the file API and
// key/value store, and the bridge facades with their interfaces, records and enumerations. Nothing in the host
// calls these members; the types are named in their headers.
#include "core/binding/Binder.h"
#include "core/binding/EngineTypes.h"
#include "core/services/Bridges.h"
#include "core/services/DeviceInfoManager.h"
#include "core/services/FileSystemManager.h"

using namespace Jaspel::bind;
using namespace VozIrarozari;

// One enumeration value: a static constant of its class.
#define VALUE(NAME) .constant(#NAME, E::NAME)

// The alias has to be called E, because VALUE expands to `E::NAME`. VALUE(NET_TYPE_WIFI) becomes
// .constant("NET_TYPE_WIFI", E::NET_TYPE_WIFI), so renaming an enumerator also renames the
// constant that scripts read, and a new enumerator stays unknown to scripts until it is listed
// here.
JASPEL_REFLECT(CSNetworkType) {
    using E = CSNetworkType;
    return Class<E>() VALUE(NET_TYPE_UNREACH) VALUE(NET_TYPE_WIFI) VALUE(NET_TYPE_4G) VALUE(NET_TYPE_3G) VALUE(NET_TYPE_UNKWON);
}
// VALUE copies the enumerator's spelling, so scripts see these names in lower case: `success`, not
// `Success`.
JASPEL_REFLECT(CommonResultID) {
    using E = CommonResultID;
    return Class<E>() VALUE(success) VALUE(fail) VALUE(complete);
}
// A separate type from CommonResultID, with no name in common: `fail` exists only there and
// `onError` only here. Code that compares a result has to use the enumeration its field is
// declared with.
JASPEL_REFLECT(ResultID) {
    using E = ResultID;
    return Class<E>() VALUE(onError) VALUE(onLoad) VALUE(onClose);
}
// `Share` is also a method name of IShare and ShareManager. The constant is registered on this
// class and qualified as E::Share, so the names stay apart.
JASPEL_REFLECT(SendOrShare) {
    using E = SendOrShare;
    return Class<E>() VALUE(Send) VALUE(Share);
}
// The last user of VALUE, which is undefined right below. An enumeration added later belongs above
// that #undef, or has to write out its .constant calls.
JASPEL_REFLECT(RectCaculateMODE) {
    using E = RectCaculateMODE;
    return Class<E>() VALUE(RectMode_MiniGame) VALUE(RectMode_App);
}
#undef VALUE

// ---- device facts ----

JASPEL_REFLECT(DeviceInfoManager) {
    using M = DeviceInfoManager;
    // Scripts cannot construct this class; they reach the one object through `Instance`, whose
    // getter hands out the address of the native object rather than a new one. The unary + turns
    // the captureless lambda into a plain function pointer. Unlike the wrapper below, this
    // registration also carries `Update` and the setters for the identifiers and the user agent.
    // SetCAID takes both values in one call, the new one first, while they are read back through
    // two getters.
    return Class<M>()
        .noConstructor()
        .property("Instance", +[] { return &M::Instance(); })
        .method("Update", &M::Update)
        .method("SetNetworkChangeOb", &M::SetNetworkChangeOb, {arg("cb")})
        .method("GetScreenWidth", &M::GetScreenWidth)
        .method("GetScreenHeight", &M::GetScreenHeight)
        .method("GetScreenDensity", &M::GetScreenDensity)
        .method("GetBatteryLevel", &M::GetBatteryLevel)
        .method("GetCPUInfo", &M::GetCPUInfo)
        .method("GetMemorySize", &M::GetMemorySize)
        .method("GetModel", &M::GetModel)
        .method("GetNetworkType", &M::GetNetworkType)
        .method("GetOS", &M::GetOS)
        .method("GetOSVersion", &M::GetOSVersion)
        .method("SetDeviceID", &M::SetDeviceID, {arg("deviceId")})
        .method("GetDeviceID", &M::GetDeviceID)
        .method("SetOAID", &M::SetOAID, {arg("oaid")})
        .method("GetOAID", &M::GetOAID)
        .method("SetCAID", &M::SetCAID, {arg("newCaid"), arg("oldCaid")})
        .method("GetNewCAID", &M::GetNewCAID)
        .method("GetOldCAID", &M::GetOldCAID)
        .method("SetASA", &M::SetASA, {arg("asa")})
        .method("GetASA", &M::GetASA)
        .method("SetUserAgent", &M::SetUserAgent, {arg("ua")})
        .method("GetUserAgent", &M::GetUserAgent)
        .method("GetOpenGLRenderInfo", &M::GetOpenGLRenderInfo)
        .method("GetOpenGLVersion", &M::GetOpenGLVersion)
        .method("GetSafeArea", &M::GetSafeArea);
}

JASPEL_REFLECT(DeviceInfoManagerWrapper) {
    using W = DeviceInfoManagerWrapper;
    // Scripts create this one themselves, with no arguments. It offers the same getters as
    // DeviceInfoManager plus SetNetworkChangeOb, but neither `Update` nor the identifier setters,
    // so a getter added to the manager needs a second entry here to be reachable through the
    // wrapper.
    return Class<W>()
        .ctor<>()
        .method("SetNetworkChangeOb", &W::SetNetworkChangeOb, {arg("cb")})
        .method("GetScreenWidth", &W::GetScreenWidth)
        .method("GetScreenHeight", &W::GetScreenHeight)
        .method("GetScreenDensity", &W::GetScreenDensity)
        .method("GetCPUInfo", &W::GetCPUInfo)
        .method("GetNetworkType", &W::GetNetworkType)
        .method("GetBatteryLevel", &W::GetBatteryLevel)
        .method("GetMemorySize", &W::GetMemorySize)
        .method("GetModel", &W::GetModel)
        .method("GetOS", &W::GetOS)
        .method("GetOSVersion", &W::GetOSVersion)
        .method("GetDeviceID", &W::GetDeviceID)
        .method("GetOAID", &W::GetOAID)
        .method("GetNewCAID", &W::GetNewCAID)
        .method("GetOldCAID", &W::GetOldCAID)
        .method("GetASA", &W::GetASA)
        .method("GetUserAgent", &W::GetUserAgent)
        .method("GetOpenGLRenderInfo", &W::GetOpenGLRenderInfo)
        .method("GetOpenGLVersion", &W::GetOpenGLVersion)
        .method("GetSafeArea", &W::GetSafeArea);
}

JASPEL_REFLECT(FaultreyEngine) {
    using F = FaultreyEngine;
    // Neither a constructor nor an instance property is registered, so this list gives scripts no
    // way to obtain an object of the class. The argument names follow the order of the native
    // parameters: the app id comes before the report URL.
    return Class<F>()
        .noConstructor()
        .method("StartEngine", &F::StartEngine, {arg("appid"), arg("reportURL")})
        .method("Stop", &F::Stop)
        .method("SetUserId", &F::SetUserId, {arg("userid")})
        .method("SetAppVersion", &F::SetAppVersion, {arg("version")})
        .method("SetKRAppIdentify", &F::SetKRAppIdentify, {arg("identify")});
}

// ---- files and key/value strings ----

JASPEL_REFLECT(FileSystemManager) {
    using F = FileSystemManager;
    // The quoted strings are the names scripts call, and their case counts: `unlinkASync` and
    // `mkdirASync` have a capital S, unlike `renameAsync`. The asynchronous forms take their
    // callback as the last argument. statAsync has an extra `recursive` argument before it that
    // statSync lacks, so the two argument lists are not interchangeable. The key/value pair
    // SetStringToLocal and GetStringFromLocal has no asynchronous form.
    return Class<F>()
        .noConstructor()
        .method("getUserDataPath", &F::getUserDataPath)
        .method("accessSync", &F::accessSync, {arg("path")})
        .method("renameSync", &F::renameSync, {arg("oldPath"), arg("newPath")})
        .method("unlinkSync", &F::unlinkSync, {arg("filePath")})
        .method("mkdirSync", &F::mkdirSync, {arg("path")})
        .method("readdirSync", &F::readdirSync, {arg("path")})
        .method("readFileSync", &F::readFileSync, {arg("path")})
        .method("writeFileSync", &F::writeFileSync, {arg("path"), arg("data")})
        .method("appendFileSync", &F::appendFileSync, {arg("path"), arg("content")})
        .method("statSync", &F::statSync, {arg("path")})
        .method("SetStringToLocal", &F::SetStringToLocal, {arg("key"), arg("value")})
        .method("GetStringFromLocal", &F::GetStringFromLocal, {arg("key")})
        .method("accessAsync", &F::accessAsync, {arg("path"), arg("cb")})
        .method("renameAsync", &F::renameAsync, {arg("oldPath"), arg("newPath"), arg("cb")})
        .method("unlinkASync", &F::unlinkASync, {arg("filePath"), arg("cb")})
        .method("mkdirASync", &F::mkdirASync, {arg("path"), arg("cb")})
        .method("readdirAsync", &F::readdirAsync, {arg("path"), arg("cb")})
        .method("readFileAsync", &F::readFileAsync, {arg("path"), arg("cb")})
        .method("writeFileAsync", &F::writeFileAsync, {arg("path"), arg("data"), arg("cb")})
        // A buffer parameter alone refuses null; a missing buffer is allowed here and leaves an empty file.
        .method("writeFileBufferAsync",
                +[](const std::string& path, std::optional<std::shared_ptr<Jaspel::ArrayBuffer>> data,
                    F::BoolCallback cb) { F::writeFileBufferAsync(path, data.value_or(nullptr), std::move(cb)); },
                {arg("path"), arg("data"), arg("cb")})
        .method("appendFileAsync", &F::appendFileAsync, {arg("path"), arg("data"), arg("cb")})
        .method("statAsync", &F::statAsync, {arg("path"), arg("recursive"), arg("cb")});
}

// ---- records ----

JASPEL_REFLECT(ShareParam) {
    using R = ShareParam;
    // The only registered constructor takes no arguments, so a script creates an empty record and
    // then assigns the fields it needs. Here the script name and the member pointer are written
    // separately: renaming a C++ member breaks this line at compile time, yet scripts keep the old
    // name until the string is changed too.
    return Class<R>()
        .ctor<>()
        .field("reqType", &R::reqType)
        .field("title", &R::title)
        .field("desc", &R::desc)
        .field("user", &R::user)
        .field("thumpath", &R::thumpath)
        .field("imagepath", &R::imagepath)
        .field("mediapath", &R::mediapath)
        .field("url", &R::url)
        .field("query", &R::query)
        .field("extrajson", &R::extrajson)
        .field("sendorshare", &R::sendorshare)
        .field("appID", &R::appID);
}
JASPEL_REFLECT(ShareResult) {
    // The message field is `errMsg`, as in the voice and advert result data, but it sits directly
    // on this record and not under a `retData`.
    return Class<ShareResult>().ctor<>().field("retID", &ShareResult::retID).field("errMsg", &ShareResult::errMsg);
}
JASPEL_REFLECT(ScreenShotParam) {
    using R = ScreenShotParam;
    // The record keeps two sizes apart: `width` and `height` go with the `x` and `y` origin, while
    // `destWidth` and `destHeight` are fields of their own. `rectCaculateMode` must keep this
    // exact spelling, since scripts address the field by the string.
    return Class<R>()
        .ctor<>()
        .field("title", &R::title)
        .field("x", &R::x)
        .field("y", &R::y)
        .field("width", &R::width)
        .field("height", &R::height)
        .field("destWidth", &R::destWidth)
        .field("destHeight", &R::destHeight)
        .field("query", &R::query)
        .field("rectCaculateMode", &R::rectCaculateMode);
}
JASPEL_REFLECT(ScreenShotResult) {
    using R = ScreenShotResult;
    // Has no error text field, unlike ShareResult: a script finds only `retID` and `tempFilePath`
    // here.
    return Class<R>().ctor<>().field("retID", &R::retID).field("tempFilePath", &R::tempFilePath);
}
JASPEL_REFLECT(VoiceParam) { return Class<VoiceParam>().ctor<>().field("roomName", &VoiceParam::roomName); }
JASPEL_REFLECT(VoiceSimpleParam) {
    using R = VoiceSimpleParam;
    // Two independent switches, so one record can carry any of the four combinations of microphone
    // and earphone muting.
    return Class<R>().ctor<>().field("muteMicrophone", &R::muteMicrophone).field("muteEarphone", &R::muteEarphone);
}
JASPEL_REFLECT(VoiceReportResultData) {
    using R = VoiceReportResultData;
    // Registered as a class of its own because VoiceReportResult carries its details in a separate
    // `retData` field; scripts need both registrations to build the pair by hand.
    return Class<R>().ctor<>().field("errCode", &R::errCode).field("errMsg", &R::errMsg);
}
JASPEL_REFLECT(VoiceReportResult) {
    using R = VoiceReportResult;
    // The error fields are not repeated at this level. A script looks at `retID` first and goes
    // through `retData` for the details.
    return Class<R>().ctor<>().field("retID", &R::retID).field("retData", &R::retData);
}
JASPEL_REFLECT(VoiceReportCallBackParam) {
    using R = VoiceReportCallBackParam;
    // Names its fields `nCode` and `strInfo`, not `errCode` and `errMsg`, so a handler written for
    // VoiceReportResultData cannot read this record unchanged.
    return Class<R>().ctor<>().field("nCode", &R::nCode).field("strInfo", &R::strInfo);
}
JASPEL_REFLECT(ADVParam) { return Class<ADVParam>().ctor<>().field("posId", &ADVParam::posId); }
JASPEL_REFLECT(ADVResultData) {
    using R = ADVResultData;
    // Besides the error pair that VoiceReportResultData has, this carries `isEnded`, which is why
    // the two data records cannot stand in for each other.
    return Class<R>().ctor<>().field("isEnded", &R::isEnded).field("errCode", &R::errCode).field("errMsg", &R::errMsg);
}
JASPEL_REFLECT(ADVResult) {
    using R = ADVResult;
    // Has the same two field names as VoiceReportResult, but is a distinct class registered for
    // the advert calls.
    return Class<R>().ctor<>().field("retID", &R::retID).field("retData", &R::retData);
}
JASPEL_REFLECT(UserParam) { return Class<UserParam>().ctor<>().field("uin", &UserParam::uin); }
JASPEL_REFLECT(MiscParam) { return Class<MiscParam>().ctor<>().field("op", &MiscParam::op); }

// ---- bridge interfaces ----

JASPEL_REFLECT(IShare) {
    // The interface cannot be constructed from a script. Its methods carry the Virtual flag, which
    // the facade entries for the same calls do not. Virtual is the argument after the name list,
    // so the list has to be present even for a method without parameters.
    return Class<IShare>()
        .noConstructor()
        .method("Share", &IShare::Share, {arg("_param"), arg("_callback")}, Virtual)
        .method("ScreenShot", &IShare::ScreenShot, {arg("_param"), arg("_callback")}, Virtual);
}
JASPEL_REFLECT(IVoice) {
    // GetCallBack takes no arguments, yet needs the empty `{}` so that Virtual lands in the right
    // position. ReportPlayer takes two callbacks told apart only by position, `_callback0` then
    // `_callback1`; swapping the names here would mislabel them without a compile error.
    return Class<IVoice>()
        .noConstructor()
        .method("GetCallBack", &IVoice::GetCallBack, {}, Virtual)
        .method("createChat", &IVoice::createChat, {arg("_param"), arg("_callback")}, Virtual)
        .method("joinChat", &IVoice::joinChat, {arg("_param"), arg("_callback")}, Virtual)
        .method("exitChat", &IVoice::exitChat, {arg("_callback")}, Virtual)
        .method("updateChatMuteConfig", &IVoice::updateChatMuteConfig, {arg("_param"), arg("_callback")}, Virtual)
        .method("ReportPlayer", &IVoice::ReportPlayer, {arg("_callback0"), arg("_callback1")}, Virtual)
        .method("TestMic", &IVoice::TestMic, {arg("_callback")}, Virtual)
        .method("TestVoice", &IVoice::TestVoice, {arg("_callback")}, Virtual);
}
JASPEL_REFLECT(IADV) {
    // Only showADV takes a callback. destroyADV has just the parameter record, so a script gets no
    // completion call through its arguments.
    return Class<IADV>()
        .noConstructor()
        .method("showADV", &IADV::showADV, {arg("_param"), arg("_callback")}, Virtual)
        .method("destroyADV", &IADV::destroyADV, {arg("_param")}, Virtual);
}
JASPEL_REFLECT(IUser) {
    // GetCallBack is registered on the interface only; UserManager has no entry for it.
    return Class<IUser>()
        .noConstructor()
        .method("GetCallBack", &IUser::GetCallBack, {}, Virtual)
        .method("GetUserInfo", &IUser::GetUserInfo, {arg("_param"), arg("_callback")}, Virtual);
}
JASPEL_REFLECT(IMisc) {
    // The argument shapes differ: RestartGame takes a record and a callback, ExitGame a callback
    // alone, and Save2Clipboard only the `context` value with nothing to report back through.
    return Class<IMisc>()
        .noConstructor()
        .method("GetCallBack", &IMisc::GetCallBack, {}, Virtual)
        .method("RestartGame", &IMisc::RestartGame, {arg("_param"), arg("_callback")}, Virtual)
        .method("ExitGame", &IMisc::ExitGame, {arg("_callback")}, Virtual)
        .method("Save2Clipboard", &IMisc::Save2Clipboard, {arg("context")}, Virtual);
}

// ---- facades ----

JASPEL_REFLECT(ShareManager) {
    using M = ShareManager;
    // The held implementation is exposed twice, as the field `mShare` and through SetShare and
    // GetShare. Access through the field does not pass through SetShare, so logic added to the
    // setter would not cover it. The call entries repeat the names and argument order of IShare
    // and must be kept in step with it by hand.
    return Class<M>()
        .noConstructor()
        .field("mShare", &M::mShare)
        .method("SetShare", &M::SetShare, {arg("share")})
        .method("GetShare", &M::GetShare)
        .method("Share", &M::Share, {arg("_param"), arg("_callback")})
        .method("ScreenShot", &M::ScreenShot, {arg("_param"), arg("_callback")});
}
JASPEL_REFLECT(VoiceManager) {
    using M = VoiceManager;
    // Repeats the calls of IVoice except GetCallBack. A method added to the interface is not
    // picked up by itself: it needs a matching facade method and an entry here.
    return Class<M>()
        .noConstructor()
        .field("mVoice", &M::mVoice)
        .method("SetVoice", &M::SetVoice, {arg("voice")})
        .method("GetVoice", &M::GetVoice)
        .method("createChat", &M::createChat, {arg("_param"), arg("_callback")})
        .method("joinChat", &M::joinChat, {arg("_param"), arg("_callback")})
        .method("exitChat", &M::exitChat, {arg("_callback")})
        .method("updateChatMuteConfig", &M::updateChatMuteConfig, {arg("_param"), arg("_callback")})
        .method("ReportPlayer", &M::ReportPlayer, {arg("_callback0"), arg("_callback1")})
        .method("TestMic", &M::TestMic, {arg("_callback")})
        .method("TestVoice", &M::TestVoice, {arg("_callback")});
}
JASPEL_REFLECT(ADVManager) {
    using M = ADVManager;
    // As in the interface, destroyADV has no callback, so the two registrations must change
    // together if one is added.
    return Class<M>()
        .noConstructor()
        .field("mADV", &M::mADV)
        .method("SetADV", &M::SetADV, {arg("adv")})
        .method("GetADV", &M::GetADV)
        .method("showADV", &M::showADV, {arg("_param"), arg("_callback")})
        .method("destroyADV", &M::destroyADV, {arg("_param")});
}
JASPEL_REFLECT(UserManager) {
    using M = UserManager;
    // GetUserInfo is the one forwarded call; the rest of the list only sets or reads the
    // implementation.
    return Class<M>()
        .noConstructor()
        .field("mUser", &M::mUser)
        .method("SetUser", &M::SetUser, {arg("user")})
        .method("GetUser", &M::GetUser)
        .method("GetUserInfo", &M::GetUserInfo, {arg("_param"), arg("_callback")});
}
JASPEL_REFLECT(MiscManager) {
    using M = MiscManager;
    // Leaves out GetCallBack as the voice and user facades do, so a script that wants it has to
    // ask the object returned by GetMisc.
    return Class<M>()
        .noConstructor()
        .field("mMisc", &M::mMisc)
        .method("SetMisc", &M::SetMisc, {arg("misc")})
        .method("GetMisc", &M::GetMisc)
        .method("RestartGame", &M::RestartGame, {arg("_param"), arg("_callback")})
        .method("ExitGame", &M::ExitGame, {arg("_callback")})
        .method("Save2Clipboard", &M::Save2Clipboard, {arg("context")});
}
