// The update layer's companions that nothing in the host calls and that scripts reach through the reflection
// path: the speed counters, the archive access with its factory and open record, and the former copy of the
// update component bridge with its file helpers.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloud/update/MarlovoIFSData.h"
#include "cloud/update/MarlovoSpeedCounter.h"
#include "cloud/update/QuadrinYandleMobile.h"
#include "core/binding/Binder.h"
#include "core/binding/HostListMembers.h"
#include "core/binding/Values.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "core/services/ScriptCallbacks.h"

// The second argument is the name under which scripts find the type. Scripts look it up as text,
// so changing one of these names breaks them without a compile error.
JASPEL_CLASS(Nubrex::Marlovo::MarlovoSpeedCounter, "Nubrex.Marlovo.MarlovoSpeedCounter");
// The third argument names the base type, so that scripts see the derived counter as a
// MarlovoSpeedCounter too.
JASPEL_CLASS(Nubrex::Marlovo::QuadrinUpdateSpeedCounter, "Nubrex.Marlovo.QuadrinUpdateSpeedCounter",
             Nubrex::Marlovo::MarlovoSpeedCounter);
JASPEL_CLASS(Nubrex::Marlovo::VantorMarlovoSpeedCounter, "Nubrex.Marlovo.VantorMarlovoSpeedCounter");
JASPEL_CLASS(Nubrex::Marlovo::DataIFSInitInfo, "Nubrex.Marlovo.DataIFSInitInfo");
JASPEL_INTERFACE(Nubrex::Marlovo::IMarlovoIFSDataInterface, "Nubrex.Marlovo.IMarlovoIFSDataInterface");
JASPEL_CLASS(Nubrex::Marlovo::MarlovoIFSDataImp, "Nubrex.Marlovo.MarlovoIFSDataImp",
             Nubrex::Marlovo::IMarlovoIFSDataInterface);
JASPEL_CLASS(Nubrex::Marlovo::MarlovoIFSDataFactory, "Nubrex.Marlovo.MarlovoIFSDataFactory");

JASPEL_ENUM(Quadrin::YandleMobile::SystemParameterKey, "Quadrin.YandleMobile.SystemParameterKey");
JASPEL_ENUM(Quadrin::YandleMobile::VERSIONSTAGE, "Quadrin.YandleMobile.VERSIONSTAGE");
JASPEL_ENUM(Quadrin::YandleMobile::NOTICEACTIONTYPE, "Quadrin.YandleMobile.NOTICEACTIONTYPE");
JASPEL_ENUM(Quadrin::YandleMobile::first_module, "Quadrin.YandleMobile.first_module");
JASPEL_ENUM(Quadrin::YandleMobile::second_module, "Quadrin.YandleMobile.second_module");
JASPEL_ENUM(Quadrin::YandleMobile::error_type, "Quadrin.YandleMobile.error_type");
JASPEL_CLASS(Quadrin::YandleMobile::YandlePluginName, "Quadrin.YandleMobile.YandlePluginName");
JASPEL_CLASS(Quadrin::YandleMobile::PackageInfo, "Quadrin.YandleMobile.PackageInfo");
// The list is registered under the host's generic type name, with arity and element type included.
// The element name in it has to match the one PackageInfo is registered with above.
JASPEL_HOST_LIST(Quadrin::YandleMobile::PackageList,
                 "System.Collections.Generic.List`1[Quadrin.YandleMobile.PackageInfo]");
JASPEL_CLASS(Quadrin::YandleMobile::ErrorCodeInfo, "Quadrin.YandleMobile.ErrorCodeInfo");
JASPEL_CLASS(Quadrin::YandleMobile::YandleMobileErrorCodeCheck, "Quadrin.YandleMobile.YandleMobileErrorCodeCheck");
// The three version records below sit in plain YandleMobile, without the Quadrin prefix; the names
// given to scripts follow the C++ namespaces.
JASPEL_STRUCT(YandleMobile::PROGRAMMEVERSION, "YandleMobile.PROGRAMMEVERSION");
JASPEL_STRUCT(YandleMobile::DATAVERSION, "YandleMobile.DATAVERSION");
JASPEL_STRUCT(YandleMobile::APPVERSION, "YandleMobile.APPVERSION");
JASPEL_STRUCT(Quadrin::YandleMobile::VERSIONINFO, "Quadrin.YandleMobile.VERSIONINFO");
// This interface is meant to be implemented by script objects; ScriptImplementation further down
// supplies the native adapter for it.
JASPEL_SCRIPT_INTERFACE(Quadrin::YandleMobile::YandleMobileVersionCallBackInterface,
                        "Quadrin.YandleMobile.YandleMobileVersionCallBackInterface");
JASPEL_INTERFACE(Quadrin::YandleMobile::YandleMobileVersionMgrInterface,
                 "Quadrin.YandleMobile.YandleMobileVersionMgrInterface");
JASPEL_CLASS(Quadrin::YandleMobile::VersionMgr, "Quadrin.YandleMobile.VersionMgr",
             Quadrin::YandleMobile::YandleMobileVersionMgrInterface);
JASPEL_CLASS(Quadrin::YandleMobile::YandleMobileVersion, "Quadrin.YandleMobile.YandleMobileVersion");
JASPEL_CLASS(Quadrin::YandleMobile::YandleFileManager, "Quadrin.YandleMobile.YandleFileManager");

using namespace Jaspel::bind;
using Jaspel::ArrayBuffer;

// Takes the script name from the enumerator itself: VALUE(VS_Start) becomes .constant("VS_Start",
// E::VS_Start). Each user must first define the alias E; the macro is undefined again at the end
// of the file.
#define VALUE(NAME) .constant(#NAME, E::NAME)

// ---- speed counters ----

template <class C>
Class<C> CounterMembers(Class<C>&& b) {
  // One member list for two counter types, so they look alike to scripts. The wrappers call
  // through a C pointer, which also reaches members inherited from a base. The plus sign turns
  // each capture-free lambda into an ordinary function pointer, and the builder is moved through
  // the chain instead of copied.
  return std::move(b)
      .method("StartSpeedCounter", member(+[](C* c) { c->StartSpeedCounter(); }))
      .method("StopSpeedCounter", member(+[](C* c) { c->StopSpeedCounter(); }))
      .method("SetSize", member(+[](C* c, uint32_t size) { c->SetSize(size); }), {arg("size")})
      .method("SpeedCounter", member(+[](C* c) { c->SpeedCounter(); }))
      .method("GetSpeed", member(+[](C* c) { return c->GetSpeed(); }))
      .method("GetCurrentSpeed", member(+[](C* c) { return c->GetCurrentSpeed(); }))
      .field("currentSize", &C::currentSize)
      .field("lastCurrentSize", &C::lastCurrentSize)
      .field("speed", &C::speed)
      .field("doTimer", &C::doTimer)
      .field("timer", &C::timer);
}

JASPEL_REFLECT(Nubrex::Marlovo::MarlovoSpeedCounter) {
  using C = Nubrex::Marlovo::MarlovoSpeedCounter;
  // The builder is a temporary here, which is what the rvalue parameter of CounterMembers asks
  // for; the constructor is added first because the shared list leaves it out.
  return CounterMembers(Class<C>().ctor<>());
}
JASPEL_REFLECT(Nubrex::Marlovo::QuadrinUpdateSpeedCounter) {
  using C = Nubrex::Marlovo::QuadrinUpdateSpeedCounter;
  // The derived counter gets the full list written against its own type, so it does not rely on
  // the base registration for its members.
  return CounterMembers(Class<C>().ctor<>());
}
JASPEL_REFLECT(Nubrex::Marlovo::VantorMarlovoSpeedCounter) {
  using C = Nubrex::Marlovo::VantorMarlovoSpeedCounter;
  // This counter has other methods and shows no fields, so it cannot use CounterMembers.
  return Class<C>()
      .ctor<>()
      .method("GetDownloadSpeed", &C::GetDownloadSpeed, {arg("nowSize")})
      .method("GetTimeInterval", &C::GetTimeInterval)
      .method("GetAverageSpeed", &C::GetAverageSpeed)
      .method("ResetSpeedCounter", &C::ResetSpeedCounter)
      // The local date and time, as a script Date (to the millisecond).
      .method("getCurrentTime", member(+[](C* c) -> Jaspel::DateTime {
                // Finer digits are cut off, not rounded: a time ending in 12.3458 seconds becomes
                // 12.345.
                return std::chrono::time_point_cast<std::chrono::milliseconds>(c->getCurrentTime());
              }));
}

// ---- archive access ----

JASPEL_REFLECT(Nubrex::Marlovo::DataIFSInitInfo) {
  using I = Nubrex::Marlovo::DataIFSInitInfo;
  // Scripts create this record, fill its fields and pass it to Init of the archive access.
  return Class<I>()
      .ctor<>()
      .field("isHasPwd", &I::isHasPwd)
      .field("password", &I::password)
      .field("ifsFileSize", &I::ifsFileSize)
      .field("ifspath", &I::ifspath)
      .field("ifsname", &I::ifsname);
}

template <class C>
Class<C> ArchiveMembers(Class<C>&& b, MethodFlags flags) {
  using I = Nubrex::Marlovo::DataIFSInitInfo;
  // The interface and its implementation share this list, so a method added here appears on both;
  // flags is the only difference between the entries. Init answers false for a null record without
  // calling the archive, because the native method is given the record itself and not a pointer.
  return std::move(b)
      .method("Init", member(+[](C* c, std::shared_ptr<I> info) { return info ? c->Init(*info) : false; }),
              {arg("initinfo")}, flags)
      .method("Uninit", member(+[](C* c) { return c->Uninit(); }), {}, flags)
      .method("IsFileNewestInIFS", member(+[](C* c, const std::string& n) { return c->IsFileNewestInIFS(n); }),
              {arg("fileName")}, flags)
      .method("GetLastError", member(+[](C* c) { return c->GetLastError(); }), {}, flags)
      .method("GetIFSPath", member(+[](C* c, bool inApk) { return c->GetIFSPath(inApk); }), {arg("bIfsInAPK")}, flags)
      .method("GetFileName", member(+[](C* c, uint32_t id) { return c->GetFileName(id); }), {arg("fileId")}, flags)
      .method("GetFileId", member(+[](C* c, const std::string& n) { return c->GetFileId(n); }), {arg("fileName")},
              flags)
      .method("GetFileSize", member(+[](C* c, uint32_t id) { return c->GetFileSize(id); }), {arg("fileId")}, flags)
      .method("IsDirectory", member(+[](C* c, uint32_t id) { return c->IsDirectory(id); }), {arg("fileId")}, flags)
      // Reads into the script's buffer (at most its length) and writes back how much was read.
      .method("Read",
              member(+[](C* c, uint32_t id, uint64_t offset, std::shared_ptr<ArrayBuffer>& buff, uint32_t& length) {
                // Without a buffer the call still goes through with a null pointer, so the archive
                // itself decides what to do and can still set length.
                if (!buff) return c->Read(id, offset, nullptr, length);
                // Works on a copy, since the archive reads into a vector and not into a script
                // buffer. Count is the script's length and Bytes the storage behind it: with 16
                // stored bytes and a Count of 10, 10 bytes are copied. Taking the smaller value
                // keeps the end iterator inside the storage when Count is larger.
                std::vector<uint8_t> bytes(
                    buff->Bytes.begin(), buff->Bytes.begin() + std::min<std::size_t>(buff->Bytes.size(), buff->Count));
                const bool ok = c->Read(id, offset, &bytes, length);
                // buff is a reference, so the script's argument is replaced by a new buffer and
                // the object passed in is not written to. This happens after a failed read too, so
                // the result has to be checked before the bytes are used.
                buff = std::make_shared<ArrayBuffer>(std::move(bytes));
                return ok;
              }),
              {arg("fileId"), arg("offsetInFile"), arg("buff"), arg("readlength")}, flags);
}

JASPEL_REFLECT(Nubrex::Marlovo::IMarlovoIFSDataInterface) {
  using C = Nubrex::Marlovo::IMarlovoIFSDataInterface;
  // An interface cannot be constructed, and its methods carry the Virtual flag; the concrete class
  // below gets a constructor and None.
  return ArchiveMembers(Class<C>().noConstructor(), Virtual);
}
JASPEL_REFLECT(Nubrex::Marlovo::MarlovoIFSDataImp) {
  using C = Nubrex::Marlovo::MarlovoIFSDataImp;
  return ArchiveMembers(Class<C>().ctor<>(), None);
}
JASPEL_REFLECT(Nubrex::Marlovo::MarlovoIFSDataFactory) {
  using F = Nubrex::Marlovo::MarlovoIFSDataFactory;
  return Class<F>()
      .ctor<>()
      .method("CreateMarlovoDataMgr", &F::CreateMarlovoDataMgr)
      .field("mMarlovoDataIfsMgr", &F::mMarlovoDataIfsMgr, true);
}

// ---- former copy of the update component bridge ----

JASPEL_REFLECT(Quadrin::YandleMobile::SystemParameterKey) {
  using E = Quadrin::YandleMobile::SystemParameterKey;
  // HttpCurlSigleDownloadTimeout is spelled this way in the enum, and VALUE passes the spelling
  // on, so scripts have to use it as it stands.
  return Class<E>() VALUE(HttpCurlSigleDownloadTimeout) VALUE(HttpCurlRecvBufferSize) VALUE(MaxDownloadSpeed);
}
JASPEL_REFLECT(Quadrin::YandleMobile::VERSIONSTAGE) {
  using E = Quadrin::YandleMobile::VERSIONSTAGE;
  // These are the stages that reach a script through OnProgress, OnProgressDetail and OnError. The
  // list is kept by hand: a new enumerator gets a script name only when it is added here.
  return Class<E>() VALUE(VS_Start) VALUE(VS_SelfDataCheck) VALUE(VS_SelfDataRepair) VALUE(VS_GetVersionInfo)
      VALUE(VS_GetDownloadVersion) VALUE(VS_DownloadData) VALUE(VS_MergeData) VALUE(VS_ExtractData) VALUE(VS_DiffUpdata)
          VALUE(VS_FullUpdate) VALUE(VS_FirstExtract) VALUE(VS_FullUpdate_Extract) VALUE(VS_FullUpdate_GetFileList)
              VALUE(VS_FullUpdate_GetMetaFile) VALUE(VS_FullUpdate_CompareMetaFile) VALUE(VS_DownApkConfig)
                  VALUE(VS_CreateApk) VALUE(VS_CheckApkMd5) VALUE(VS_FullUpdate_CreateTask) VALUE(VS_RestoreIFS)
                      VALUE(VS_MergeIFS) VALUE(VS_DownPackage) VALUE(VS_FileDiff) VALUE(VS_FileDiff_DownConfig)
                          VALUE(VS_FileDiff_DownDiff) VALUE(VS_FileDiff_CheckLocalFile) VALUE(VS_FileDiff_MergeDiff)
                              VALUE(VS_FileDiff_RetoreFullIfs) VALUE(VS_FileDiff_DownFullIfs) VALUE(
                                  VS_FileDiff_ExtractFullFile) VALUE(VS_FileDiff_CreateTask) VALUE(VS_Filelist_Check)
                                  VALUE(VS_Marlovo_Version) VALUE(VS_ApkUpdate) VALUE(VS_ApkUpdateDownConfig)
                                      VALUE(VS_ApkUpdateDownDiffFile) VALUE(VS_ApkUpdateDownFullApk)
                                          VALUE(VS_ApkUpdateCheckCompletedApk) VALUE(VS_ApkUpdateCheckLocalApk)
                                              VALUE(VS_ApkUpdateCheckConfig) VALUE(VS_ApkUpdateCheckDiff)
                                                  VALUE(VS_ApkUpdateMergeDiff) VALUE(VS_ApkUpdateCheckFull)
                                                      VALUE(VS_SourceUpdateCures) VALUE(VS_SourceUpdateDownloadList)
                                                          VALUE(VS_SourcePrepareUpdate) VALUE(VS_SourceAnalyseDiff)
                                                              VALUE(VS_SourceExpandCures) VALUE(VS_SourceDownload)
                                                                  VALUE(VS_SourceExtract) VALUE(VS_SourceCheckMD5)
                                                                      VALUE(VS_SourceExtractAfterDownload)
                                                                          VALUE(VS_Success) VALUE(VS_Fail);
}
JASPEL_REFLECT(Quadrin::YandleMobile::NOTICEACTIONTYPE) {
  using E = Quadrin::YandleMobile::NOTICEACTIONTYPE;
  // The argument type of a script's OnNoticeNextAction.
  return Class<E>() VALUE(NoticeExtractCompletedType) VALUE(NoticeWholeUpdateCompletedType);
}
JASPEL_REFLECT(Quadrin::YandleMobile::first_module) {
  using E = Quadrin::YandleMobile::first_module;
  return Class<E>() VALUE(first_module_init) VALUE(first_module_data) VALUE(first_module_version);
}
JASPEL_REFLECT(Quadrin::YandleMobile::second_module) {
  using E = Quadrin::YandleMobile::second_module;
  // Like the stage list, this one is kept by hand and needs an entry for each enumerator scripts
  // should be able to name.
  return Class<E>() VALUE(second_module_init) VALUE(second_module_datamanager) VALUE(second_module_datadownloader)
      VALUE(second_module_dataqueryer) VALUE(second_module_datareader) VALUE(second_module_versionmanager)
          VALUE(second_module_version_action) VALUE(second_module_update_action) VALUE(second_module_extract_action)
              VALUE(second_module_apkupdate_action) VALUE(second_module_srcupdate_fulldiff_action)
                  VALUE(second_module_srcupdate_mergeifs_action) VALUE(second_module_srcupdate_cures_action)
                      VALUE(second_module_srcupdate_filediff_action) VALUE(second_module_apkupdate_allchannel_action)
                          VALUE(second_module_filelist_check_action);
}
JASPEL_REFLECT(Quadrin::YandleMobile::error_type) {
  using E = Quadrin::YandleMobile::error_type;
  return Class<E>() VALUE(error_type_init) VALUE(error_type_network) VALUE(error_type_net_timeout)
      VALUE(error_type_device_hasno_space) VALUE(error_type_other_system_error) VALUE(error_type_other_error)
          VALUE(error_type_cur_version_not_support_update) VALUE(error_type_can_not_sure)
              VALUE(error_type_cur_net_not_support_update) VALUE(error_type_pcdn_error);
}
JASPEL_REFLECT(Quadrin::YandleMobile::YandlePluginName) {
  // Only a constant is offered, so there is nothing to construct. The name is copied into a
  // std::string, so the registration owns its text.
  return Class<Quadrin::YandleMobile::YandlePluginName>().noConstructor().constant(
      "pluginName", std::string(Quadrin::YandleMobile::YandlePluginName::pluginName));
}
JASPEL_REFLECT(Quadrin::YandleMobile::PackageInfo) {
  using P = Quadrin::YandleMobile::PackageInfo;
  // Element type of PackageList; scripts fill such records into a list and hand that list to
  // Reset.
  return Class<P>().ctor<>().field("enable", &P::enable).field("id", &P::id).field("version", &P::version);
}
JASPEL_REFLECT(Quadrin::YandleMobile::ErrorCodeInfo) {
  using I = Quadrin::YandleMobile::ErrorCodeInfo;
  // The flag is optional: creating the record without arguments is the same as passing false.
  return Class<I>()
      .ctor<bool>({opt("bOk", false)})
      .field("m_bCheckOk", &I::m_bCheckOk)
      .field("m_nErrorType", &I::m_nErrorType)
      .field("m_nFirstModule", &I::m_nFirstModule)
      .field("m_nSecondModule", &I::m_nSecondModule)
      .field("m_nInsideErrorType", &I::m_nInsideErrorType)
      .field("m_nErrorCode", &I::m_nErrorCode)
      .field("m_nLastCheckError", &I::m_nLastCheckError);
}
JASPEL_REFLECT(Quadrin::YandleMobile::YandleMobileErrorCodeCheck) {
  using C = Quadrin::YandleMobile::YandleMobileErrorCodeCheck;
  return Class<C>()
      .ctor<>()
      .method("CheckYandleErrorCode", member(+[](C* c, int32_t code) {
                // The native call returns the record by value. It is moved into a shared object
                // because class instances pass between script and native code as shared pointers,
                // as in Init above, and each call gives the script a record of its own.
                return std::make_shared<Quadrin::YandleMobile::ErrorCodeInfo>(c->CheckYandleErrorCode(code));
              }),
              {arg("nErrorCode")})
      .method("GetFirstModuleType", &C::GetFirstModuleType)
      .method("GetSecondModuleType", &C::GetSecondModuleType)
      .method("GetErrorCodeType", &C::GetErrorCodeType)
      .method("GetRealErrorCode", &C::GetRealErrorCode)
      .method("GetDownloadErrorType", &C::GetDownloadErrorType, {arg("downloaderror")})
      .method("GetReadDownloadErrorCode", &C::GetReadDownloadErrorCode, {arg("downloaderror")})
      .method("GetSecondModuleNoticeErrorType", &C::GetSecondModuleNoticeErrorType,
              {arg("secondModule"), arg("errorcode")})
      .field("m_nLastCheckErrorCode", &C::m_nLastCheckErrorCode);
}
JASPEL_REFLECT(YandleMobile::PROGRAMMEVERSION) {
  using T = YandleMobile::PROGRAMMEVERSION;
  return Class<T>()
      .ctor<>()
      .field("MajorVersion_Number", &T::MajorVersion_Number)
      .field("MinorVersion_Number", &T::MinorVersion_Number)
      .field("Revision_Number", &T::Revision_Number);
}
JASPEL_REFLECT(YandleMobile::DATAVERSION) {
  return Class<YandleMobile::DATAVERSION>().ctor<>().field("DataVersion", &YandleMobile::DATAVERSION::DataVersion);
}
JASPEL_REFLECT(YandleMobile::APPVERSION) {
  using T = YandleMobile::APPVERSION;
  // Both parts are records themselves, so their own types have to be registered as well, as done
  // above.
  return Class<T>().ctor<>().field("programmeVersion", &T::programmeVersion).field("dataVersion", &T::dataVersion);
}
JASPEL_REFLECT(Quadrin::YandleMobile::VERSIONINFO) {
  using T = Quadrin::YandleMobile::VERSIONINFO;
  // The version answer handed to a script's OnGetNewVersionInfo, which gets it by value as a
  // struct.
  return Class<T>()
      .ctor<>()
      .field("isAppUpdating", &T::isAppUpdating)
      .field("isNeedUpdating", &T::isNeedUpdating)
      .field("isForcedUpdating", &T::isForcedUpdating)
      .field("canGrayUpdate", &T::canGrayUpdate)
      .field("canPreUpdate", &T::canPreUpdate)
      .field("newAppVersion", &T::newAppVersion)
      .field("needDownloadSize", &T::needDownloadSize)
      .field("totalDownloadSize", &T::totalDownloadSize)
      .field("preAppVersion", &T::preAppVersion)
      .field("subidFilesizePtr", &T::subidFilesizePtr)
      .field("arraySize", &T::arraySize)
      .field("patchStartIndex", &T::patchStartIndex);
}

namespace {
using namespace Quadrin::YandleMobile;
using VozIrarozari::MainThreadCall;
using ScriptObject = std::shared_ptr<Jaspel::JSObject>;

// A script object with the version callback's eight methods. The component calls them inside a poll, on the
// polling thread: on the main thread each runs at once and its answer goes back; from another thread the call
// reaches the script at the next frame and the component gets the "no" answer 0.
class ScriptVersionCallBack final : public YandleMobileVersionCallBackInterface {
 public:
  // Binds the eight methods by name once, here, and keeps a typed call for each. The signatures
  // repeat those of the overrides below, so a changed callback has to be changed in both places,
  // and in InstallScriptShapes.
  explicit ScriptVersionCallBack(const ScriptObject& o)
      : versionInfo_(Make<uint8_t(VERSIONINFO, OptString)>(o, "OnGetNewVersionInfo")),
        progress_(Make<void(VERSIONSTAGE, uint64_t, uint64_t)>(o, "OnProgress")),
        progressDetail_(Make<void(VERSIONSTAGE, int32_t, uint64_t, uint64_t)>(o, "OnProgressDetail")),
        error_(Make<void(VERSIONSTAGE, uint32_t, OptString)>(o, "OnError")),
        success_(Make<void()>(o, "OnSuccess")),
        installApk_(Make<uint8_t(OptString)>(o, "OnNoticeInstallApk")),
        nextAction_(Make<uint8_t(NOTICEACTIONTYPE)>(o, "OnNoticeNextAction")),
        actionMsg_(Make<uint8_t(OptString)>(o, "OnActionMsg")) {}

  uint8_t OnGetNewVersionInfo(VERSIONINFO info, const OptString& fileInfo) override {
    return Ask(*versionInfo_, info, fileInfo);
  }
  void OnProgress(VERSIONSTAGE stage, uint64_t total, uint64_t now) override { Tell(*progress_, stage, total, now); }
  void OnProgressDetail(VERSIONSTAGE stage, int32_t fileInfo, uint64_t total, uint64_t now) override {
    Tell(*progressDetail_, stage, fileInfo, total, now);
  }
  void OnError(VERSIONSTAGE stage, uint32_t errorCode, const OptString& errorId) override {
    // An absent errorId is passed on as it is, not turned into an empty text.
    Tell(*error_, stage, errorCode, errorId);
  }
  void OnSuccess() override { Tell(*success_); }
  uint8_t OnNoticeInstallApk(const OptString& path) override { return Ask(*installApk_, path); }
  uint8_t OnNoticeNextAction(NOTICEACTIONTYPE type) override { return Ask(*nextAction_, type); }
  uint8_t OnActionMsg(const OptString& msg) override { return Ask(*actionMsg_, msg); }

 private:
  // Binds one method of the script object under the interface's name and wraps it for main-thread
  // use. Sig gives parameters and result, so uint8_t(OptString) yields a call that takes a text
  // and answers a byte.
  template <class Sig>
  static std::shared_ptr<MainThreadCall<Sig>> Make(const ScriptObject& o, const char* name) {
    return MainThreadCall<Sig>::Make(VozIrarozari::ScriptMethod<typename MainThreadCall<Sig>::Fn>(
        o, "Quadrin.YandleMobile.YandleMobileVersionCallBackInterface", name));
  }
  // For callbacks without a result. A call from another thread is queued for the main thread, and
  // the component goes on without waiting for it.
  template <class Call, class... A>
  static void Tell(const Call& call, const A&... args) {
    if (VozIrarozari::detail::OnMainThread())
      call.CallNow(args...);
    else
      call.Post(args...);
  }
  template <class Call, class... A>
  static uint8_t Ask(const Call& call, const A&... args) {
    // Starts as the "no" answer, so 0 stays whenever the receiver below does not run.
    uint8_t answer = 0;
    // The receiver writes to a local through a reference. That works because CallNow finishes
    // before this method returns; a posted call runs after the local is gone, so it gets no
    // receiver and its answer is lost.
    if (VozIrarozari::detail::OnMainThread())
      call.CallNow(args..., [&answer](const uint8_t& a) { answer = a; });
    else
      call.Post(args...);
    return answer;
  }

  // One call per callback method, in the constructor's order. Members with a uint8_t result are
  // used through Ask, those with void through Tell.
  std::shared_ptr<MainThreadCall<uint8_t(VERSIONINFO, OptString)>> versionInfo_;
  std::shared_ptr<MainThreadCall<void(VERSIONSTAGE, uint64_t, uint64_t)>> progress_;
  std::shared_ptr<MainThreadCall<void(VERSIONSTAGE, int32_t, uint64_t, uint64_t)>> progressDetail_;
  std::shared_ptr<MainThreadCall<void(VERSIONSTAGE, uint32_t, OptString)>> error_;
  std::shared_ptr<MainThreadCall<void()>> success_;
  std::shared_ptr<MainThreadCall<uint8_t(OptString)>> installApk_;
  std::shared_ptr<MainThreadCall<uint8_t(NOTICEACTIONTYPE)>> nextAction_;
  std::shared_ptr<MainThreadCall<uint8_t(OptString)>> actionMsg_;
};
}  // namespace

// Lets a script object serve as the native callback interface, for instance as the CallbackImp
// argument of CreateVersionMgr.
template <>
struct Jaspel::ScriptImplementation<Quadrin::YandleMobile::YandleMobileVersionCallBackInterface> {
  static std::shared_ptr<Quadrin::YandleMobile::YandleMobileVersionCallBackInterface> Make(const ScriptObject& object) {
    // Each conversion makes a new adapter, so converting one script object twice gives two native
    // callback objects.
    return std::make_shared<ScriptVersionCallBack>(object);
  }
};

namespace Quadrin::YandleMobile {
void InstallScriptShapes() {
  // The hook holds a single function, so the earlier one is kept and called first; dropping it
  // would lose the shapes it declares. The test inside the new function covers the case that
  // nothing was installed before. Calling this installer again adds another layer, so one call is
  // enough.
  auto before = VozIrarozari::JsEnvManager::UpdateShapes;
  VozIrarozari::JsEnvManager::UpdateShapes = [before](Jaspel::JsEnv& env) {
    if (before) before(env);
    // Declares the parameter and result types of the script callbacks; in UsingFunc the last type
    // is the result. OnSuccess has neither parameters nor a result and has no entry.
    env.UsingFunc<VERSIONINFO, OptString, uint8_t>();
    env.UsingAction<VERSIONSTAGE, uint64_t, uint64_t>();
    env.UsingAction<VERSIONSTAGE, int32_t, uint64_t, uint64_t>();
    env.UsingAction<VERSIONSTAGE, uint32_t, OptString>();
    // Serves both OnNoticeInstallApk and OnActionMsg, which take a text and answer a byte.
    env.UsingFunc<OptString, uint8_t>();
    env.UsingFunc<NOTICEACTIONTYPE, uint8_t>();
  };
}
}  // namespace Quadrin::YandleMobile

JASPEL_REFLECT(Quadrin::YandleMobile::YandleMobileVersionCallBackInterface) {
  // No members are listed: scripts implement this interface, and the calls go from native code to
  // the script and not the other way.
  return Class<Quadrin::YandleMobile::YandleMobileVersionCallBackInterface>().noConstructor();
}

template <class C>
Class<C> VersionMgrMembers(Class<C>&& b, MethodFlags flags) {
  using Packages = std::shared_ptr<Quadrin::YandleMobile::PackageList>;
  // Shared by the interface and VersionMgr, with flags as the only difference between the entries,
  // so both offer scripts the same basic set.
  return std::move(b)
      .method("Reset", member(+[](C* c, Packages list) {
                // A null list is passed on as a null pointer, so Reset can tell it from an empty
                // list, which arrives as a pointer to an empty set of records.
                if (!list) return c->Reset(nullptr);
                // The records are a local made from the script's list, and the pointer to them is
                // valid only until this lambda returns.
                const auto records = Quadrin::YandleMobile::PackageRecords(*list);
                c->Reset(&records);
              }),
              {arg("packageInfoList")}, flags)
      .method("MgrUnitVersionManager", member(+[](C* c) { return c->MgrUnitVersionManager(); }), {}, flags)
      .method("MgrSetNextStage", member(+[](C* c, bool goon) { return c->MgrSetNextStage(goon); }), {arg("goonWork")},
              flags)
      .method("MgrSetEnableP2p", member(+[](C* c, bool on) { c->MgrSetEnableP2p(on); }), {arg("enablePcdnP2p")}, flags)
      .method("MgrCheckAppUpdate", member(+[](C* c) { return c->MgrCheckAppUpdate(); }), {}, flags)
      .method("MgrCancelUpdate", member(+[](C* c) { c->MgrCancelUpdate(); }), {}, flags)
      .method("MgrGetCurDataVersion", member(+[](C* c) { return c->MgrGetCurDataVersion(); }), {}, flags)
      .method("MgrGetVersionMgrLastError", member(+[](C* c) { return c->MgrGetVersionMgrLastError(); }), {}, flags)
      .method("MgrGetMemorySize", member(+[](C* c) { return c->MgrGetMemorySize(); }), {}, flags)
      .method("MgrGetActionDownloadSpeed", member(+[](C* c) { return c->MgrGetActionDownloadSpeed(); }), {}, flags)
      .method("MgrPoll", member(+[](C* c) { return c->MgrPoll(); }), {}, flags)
      .method("MgrGetSubpatchNewVesion",
              member(+[](C* c, uint32_t subid, const std::string& version, uint64_t& filesize) {
                // filesize is declared as an out argument, so the script gets it beside the
                // returned value and need not set it first.
                return c->MgrGetSubpatchNewVesion(subid, version, filesize);
              }),
              {arg("subid"), arg("version"), out("filesize")}, flags)
      .method("InstallApk", member(+[](C* c, const std::string& path) { return c->InstallApk(path); }), {arg("path")},
              flags)
      .method("MgrGetProgressDetail",
              member(+[](C* c, uint32_t& stage, uint32_t& info, uint64_t& total, uint64_t& now) {
                // The outputs come in the order stage, file info, total, now: total before now, as
                // in the progress callbacks.
                return c->MgrGetProgressDetail(stage, info, total, now);
              }),
              {out("curStage"), out("file_info"), out("totalSize"), out("nowSize")}, flags)
      .method("MgrDynamicAdjustMarlovoSystemParameter",
              member(+[](C* c, Quadrin::YandleMobile::SystemParameterKey key, const std::string& value) {
                // The value crosses as text, numbers included, next to a typed key.
                c->MgrDynamicAdjustMarlovoSystemParameter(key, value);
              }),
              {arg("key"), arg("value")}, flags);
}

JASPEL_REFLECT(Quadrin::YandleMobile::YandleMobileVersionMgrInterface) {
  using C = Quadrin::YandleMobile::YandleMobileVersionMgrInterface;
  // Scripts can hold a manager through this interface but not create one through it.
  return VersionMgrMembers(Class<C>().noConstructor(), Virtual);
}
JASPEL_REFLECT(Quadrin::YandleMobile::VersionMgr) {
  using C = Quadrin::YandleMobile::VersionMgr;
  // The members added after the shared list are registered on the concrete class alone: through
  // the interface a script cannot create or delete the native manager, add packages or set the iOS
  // download attributes.
  return VersionMgrMembers(Class<C>().ctor<>(), None)
      .method("CreateCppVersionManager", member(+[](C* c) { c->CreateCppVersionManager(); }))
      .method("DeleteCppVersionManager", member(+[](C* c) { c->DeleteCppVersionManager(); }))
      .method("MgrAddPackageInfo", &C::MgrAddPackageInfo, {arg("enable"), arg("id"), arg("version")})
      .method("MgrSetIOSBGDownloadAttribute", &C::MgrSetIOSBGDownloadAttribute,
              {arg("bEnableCellularAccess"), arg("bEnableResumeData"), arg("nSessionTimeout"), arg("nRetry")});
}
// ListClass supplies the list members, so PackageList needs no entries of its own here.
JASPEL_REFLECT(Quadrin::YandleMobile::PackageList) { return ListClass<Quadrin::YandleMobile::PackageList>(); }
JASPEL_REFLECT(Quadrin::YandleMobile::YandleMobileVersion) {
  using V = Quadrin::YandleMobile::YandleMobileVersion;
  // MarlovoMgrImp uses its own YandleMobileVersion in the order that fits here too:
  // CreateVersionMgr, GetLastErr when no manager comes back, and DeleteVersionMgr at the end.
  return Class<V>()
      .ctor<>()
      .method("AddPackageInfo", &V::AddPackageInfo, {arg("enable"), arg("id"), arg("version")})
      .method("Reset", &V::Reset)
      .method("CreateVersionMgr", &V::CreateVersionMgr, {arg("CallbackImp"), arg("config")})
      .method("DeleteVersionMgr", &V::DeleteVersionMgr)
      .method("GetLastErr", &V::GetLastErr)
      .field("packageInfoList", &V::packageInfoList)
      .field("mLastErr", &V::mLastErr, true);
}
JASPEL_REFLECT(Quadrin::YandleMobile::YandleFileManager) {
  using F = Quadrin::YandleMobile::YandleFileManager;
  // Offered without a constructor, so scripts call these helpers on the type and not on an object
  // they created.
  return Class<F>()
      .noConstructor()
      .method("CombinePath", &F::CombinePath, {arg("path"), arg("fileName")})
      .method("IsFileExist", &F::IsFileExist, {arg("filePath")})
      .method("ReadAllText", &F::ReadAllText, {arg("filePath")});
}
#undef VALUE
