// The on-demand download client as scripts reach it through the reflection path: the factory, the client and
// its interface, the configuration, the enumerations, and the callback object whose events a script handles; also the
// two enumerations of the update configuration.
// File and task ids cross as BigInt.
#include <memory>

#include "cloud/connector/ConnectorTypes.h"
#include "cloud/update/KesmirResMgr.h"
#include "cloud/update/UpdateInitInfo.h"
#include "core/binding/Binder.h"
#include "core/binding/TextMapMembers.h"

// The client's ordered dictionaries (the function table, the download options) as text maps.
template <class V>
struct Jaspel::TextMapOf<Nubrex::Kesmir::OrderedDic<V>> {
  using Map = Nubrex::Kesmir::OrderedDic<V>;
  using Value = V;
  // Together with the functions below, this adapts OrderedDic to the text map members. Each one
  // forwards to the dictionary except Find, which does its own search.
  static void Put(Map& m, std::string key, V value) { m.Set(key, std::move(value)); }
  // Walks the entries in order, so the cost grows with the size of the map. It returns the address
  // of the stored value, or null when the key is absent. The loop variable must stay a reference,
  // since a copy would leave the caller with the address of a dead local. Do not keep the result
  // across a change to the map.
  static const V* Find(const Map& m, const std::string& key) {
    for (const auto& e : m.Entries())
      if (e.first == key) return &e.second;
    return nullptr;
  }
  static bool Remove(Map& m, const std::string& key) { return m.Remove(key); }
  static void Clear(Map& m) { m.Clear(); }
  static size_t Count(const Map& m) { return m.Count(); }
};
// Each value type is a separate C++ instantiation and needs its own registration. In the .NET name
// the 2 counts the type arguments, key then value: intptr_t is System.IntPtr here, and uint32_t is
// System.UInt32 in the next one.
JASPEL_TEXT_MAP(Nubrex::Kesmir::OrderedDic<intptr_t>,
                "System.Collections.Generic.Dictionary`2[System.String,System.IntPtr]");
JASPEL_TEXT_MAP(Nubrex::Kesmir::OrderedDic<uint32_t>,
                "System.Collections.Generic.Dictionary`2[System.String,System.UInt32]");

JASPEL_ENUM(Nubrex::Kesmir::KesmirUpdateInitType, "Nubrex.Kesmir.KesmirUpdateInitType");
JASPEL_ENUM(Nubrex::Kesmir::ShowCurrentFileListType, "Nubrex.Kesmir.ShowCurrentFileListType");
JASPEL_ENUM(Nubrex::Kesmir::KesmirImpType, "Nubrex.Kesmir.KesmirImpType");
JASPEL_ENUM(Nubrex::Kesmir::KesmirVersionType, "Nubrex.Kesmir.KesmirVersionType");
JASPEL_ENUM(Nubrex::Kesmir::SystemParameterKey, "Nubrex.Kesmir.SystemParameterKey");
JASPEL_ENUM(Nubrex::Kesmir::KesmirDownloadEngineType, "Nubrex.Kesmir.KesmirDownloadEngineType");
JASPEL_ENUM(Nubrex::Kesmir::KesmirInitStage, "Nubrex.Kesmir.KesmirInitStage");
JASPEL_ENUM(Nubrex::Kesmir::KesmirRestoreStage, "Nubrex.Kesmir.KesmirRestoreStage");
JASPEL_ENUM(Nubrex::Kesmir::KesmirBatchDownloadType, "Nubrex.Kesmir.KesmirBatchDownloadType");
JASPEL_ENUM(Nubrex::Kesmir::KesmirFileListStatus, "Nubrex.Kesmir.KesmirFileListStatus");
JASPEL_ENUM(Nubrex::Kesmir::KesmirRemoveFileMode, "Nubrex.Kesmir.KesmirRemoveFileMode");
// These two enumerations live in the Marlovo namespace, which the using directive below does not
// open, so their JASPEL_REFLECT blocks have to spell out the full type.
JASPEL_ENUM(Nubrex::Marlovo::Filelist_Check_Type, "Nubrex.Marlovo.Filelist_Check_Type");
JASPEL_ENUM(Nubrex::Marlovo::First_Extract_type, "Nubrex.Marlovo.First_Extract_type");
JASPEL_CLASS(Nubrex::Kesmir::KesmirConfig, "Nubrex.Kesmir.KesmirConfig");
JASPEL_INTERFACE(Nubrex::Kesmir::IKesmirCallBack, "Nubrex.Kesmir.IKesmirCallBack");
// Naming IKesmirCallBack as the base lets the script-side object be known as the interface too.
// The events are listed on this class and not on the interface.
JASPEL_CLASS(Nubrex::Kesmir::KesmirScriptCallBack, "Nubrex.Kesmir.KesmirScriptCallBack", Nubrex::Kesmir::IKesmirCallBack);
JASPEL_INTERFACE(Nubrex::Kesmir::IKesmirMgrInterface, "Nubrex.Kesmir.IKesmirMgrInterface");
JASPEL_CLASS(Nubrex::Kesmir::KesmirResMgrCore, "Nubrex.Kesmir.KesmirResMgrCore", Nubrex::Kesmir::IKesmirMgrInterface);
JASPEL_CLASS(Nubrex::Kesmir::KesmirFactory, "Nubrex.Kesmir.KesmirFactory");

using namespace Jaspel::bind;
using namespace Nubrex::Kesmir;

// Derives both the script name and the value from the enumerator through the block's local alias
// E. The script therefore sees the C++ spelling exactly, prefixes and letter case included, and
// renaming an enumerator changes the name that scripts must use.
#define VALUE(NAME) .constant(#NAME, E::NAME)
JASPEL_REFLECT(KesmirUpdateInitType) {
    using E = KesmirUpdateInitType;
    // The prefix Kesmir_UpdateInitType_ is part of each constant's name for scripts, in addition
    // to the enumeration's own name.
    return Class<E>() VALUE(Kesmir_UpdateInitType_SeparateRes) VALUE(Kesmir_UpdateInitType_Res4MarlovoApp)
        VALUE(Kesmir_UpdateInitType_Res4MarlovoRes);
}
JASPEL_REFLECT(ShowCurrentFileListType) {
    using E = ShowCurrentFileListType;
    return Class<E>() VALUE(Kesmir_ShowCurrentFileList_None) VALUE(Kesmir_ShowCurrentFileList_DEL)
        VALUE(Kesmir_ShowCurrentFileList_ALL);
}
JASPEL_REFLECT(KesmirImpType) {
    using E = KesmirImpType;
    return Class<E>() VALUE(NormalKesmir) VALUE(CustomizeKesmir_QTCVFS);
}
JASPEL_REFLECT(KesmirVersionType) {
    using E = KesmirVersionType;
    return Class<E>() VALUE(KesmirVersionType_NORMAL) VALUE(KesmirVersionType_GRAY) VALUE(KesmirVersionType_SPECIAL);
}
JASPEL_REFLECT(SystemParameterKey) {
    using E = SystemParameterKey;
    // HttpCurlSigleDownloadTimeout is spelled this way in C++ and reaches scripts unchanged, so a
    // script has to use the same spelling.
    return Class<E>() VALUE(HttpCurlSigleDownloadTimeout) VALUE(HttpCurlRecvBufferSize) VALUE(MaxDownloadSpeed);
}
JASPEL_REFLECT(KesmirDownloadEngineType) {
    using E = KesmirDownloadEngineType;
    return Class<E>() VALUE(NormalCurl) VALUE(PCDN) VALUE(CrosCurl);
}
JASPEL_REFLECT(KesmirInitStage) {
    using E = KesmirInitStage;
    // The names mix letter cases, as in KIS_GetResURL and KIS_GETFILELIST, and have to be matched
    // exactly.
    return Class<E>() VALUE(KIS_Start) VALUE(KIS_DownResSnapshot) VALUE(KIS_UpdateFileList) VALUE(KIS_GetResURL)
        VALUE(KIS_GETFILELIST) VALUE(KIS_DownloadQTCVFSDB) VALUE(KIS_UpdateQTCVFSDB);
}
JASPEL_REFLECT(KesmirRestoreStage) {
    using E = KesmirRestoreStage;
    // The restore stages share the KIS_ prefix with the init stages but belong to another
    // enumeration: KIS_Start is an init stage, KIS_StartRestore a restore stage. A stage number
    // means something only together with the enumeration it came from.
    return Class<E>() VALUE(KIS_StartRestore) VALUE(KIS_LoadLocalFilelist) VALUE(KIS_CheckFilelistMd5) VALUE(KIS_RestoreEnd);
}
JASPEL_REFLECT(KesmirBatchDownloadType) {
    using E = KesmirBatchDownloadType;
    return Class<E>() VALUE(KBT_BatchTask) VALUE(KBT_FileTask) VALUE(KBT_FileTask_Retry);
}
JASPEL_REFLECT(KesmirFileListStatus) {
    using E = KesmirFileListStatus;
    // The full enumerator name is registered, so a script reads Kesmir_FileListStatus_Add and not
    // just Add.
    return Class<E>() VALUE(Kesmir_FileListStatus_Normal) VALUE(Kesmir_FileListStatus_Update)
        VALUE(Kesmir_FileListStatus_Delete) VALUE(Kesmir_FileListStatus_Add);
}
JASPEL_REFLECT(KesmirRemoveFileMode) {
    using E = KesmirRemoveFileMode;
    return Class<E>() VALUE(Kesmir_Remove_File_ALL) VALUE(Kesmir_Remove_File_Tmp);
}
// The update configuration's numbers, for scripts that read or build one.
JASPEL_REFLECT(Nubrex::Marlovo::Filelist_Check_Type) {
    using E = Nubrex::Marlovo::Filelist_Check_Type;
    return Class<E>() VALUE(Filelist_Check_Type_Normal) VALUE(Filelist_Check_Type_Part) VALUE(Filelist_Check_Type_Full)
        VALUE(Filelist_Check_Type_Scatter);
}
JASPEL_REFLECT(Nubrex::Marlovo::First_Extract_type) {
    using E = Nubrex::Marlovo::First_Extract_type;
    // The m_type_ prefix belongs to the enumerators themselves; these are constants and not
    // members of an object.
    return Class<E>() VALUE(m_type_extract_all) VALUE(m_type_extract_part_resource) VALUE(m_type_extract_fixToAll);
}
#undef VALUE

JASPEL_REFLECT(KesmirConfig) {
    using C = KesmirConfig;
    // A script default-constructs the configuration and assigns fields by name, and whatever it
    // does not assign keeps the C++ default. The quoted names are written by hand, so a new or
    // renamed member has to be changed here as well as in the class. The order of the calls does
    // not matter to a script, because each name is paired with its own member pointer.
    return Class<C>()
        .ctor<>()
        .field("maxDownloadSpeed", &C::maxDownloadSpeed)
        .field("maxDownTask", &C::maxDownTask)
        .field("maxDownloadsPerTask", &C::maxDownloadsPerTask)
        .field("eifsDir", &C::eifsDir)
        .field("resDir", &C::resDir)
        .field("kesmirServerUrl", &C::kesmirServerUrl)
        .field("kesmirProductId", &C::kesmirProductId)
        .field("kesmirGroupMarkId", &C::kesmirGroupMarkId)
        .field("needCheck", &C::needCheck)
        .field("needFileRestore", &C::needFileRestore)
        .field("removeOldWhenUpdate", &C::removeOldWhenUpdate)
        .field("userId", &C::userId)
        .field("kesmirGameId", &C::kesmirGameId)
        .field("kesmirUpdateType", &C::kesmirUpdateType)
        .field("marlovoProductId", &C::marlovoProductId)
        .field("marlovoAppVersion", &C::marlovoAppVersion)
        .field("marlovoResVersion", &C::marlovoResVersion)
        .field("isAuditVersion", &C::isAuditVersion)
        .field("enableIOSBGDownload", &C::enableIOSBGDownload)
        .field("funDic", &C::funDic)
        .field("downloadConfigDic", &C::downloadConfigDic)
        .field("kesmirType", &C::kesmirType)
        .field("versionType", &C::versionType)
        .field("showFileList", &C::showFileList)
        .field("enableSNI", &C::enableSNI)
        .field("enableNewQtcVFSUpdatePackage", &C::enableNewQtcVFSUpdatePackage)
        .field("maxConcurrentStreams", &C::maxConcurrentStreams)
        .field("enableExtractTempFile", &C::enableExtractTempFile)
        .field("connectorType", &C::connectorType)
        .field("kesmirDownloadEngineType", &C::kesmirDownloadEngineType);
}

// Both maps take their members from TextMapClass. The TextMapOf specialization that adapts
// OrderedDic has to stay above any use that would instantiate it, which is why it stands before
// the registrations.
JASPEL_REFLECT(OrderedDic<intptr_t>) { return TextMapClass<OrderedDic<intptr_t>>(); }
JASPEL_REFLECT(OrderedDic<uint32_t>) { return TextMapClass<OrderedDic<uint32_t>>(); }

// Registered without members or constructor, so the interface is known as a type but gives scripts
// nothing to call. What a script works with is KesmirScriptCallBack.
JASPEL_REFLECT(IKesmirCallBack) { return Class<IKesmirCallBack>().noConstructor(); }

JASPEL_REFLECT(KesmirScriptCallBack) {
    using C = KesmirScriptCallBack;
    // Constructible, because the script makes this object itself and subscribes to its events.
    // Init, download, restore and batch download each have a Return and a Progress event; file
    // list items and extraction have one event each. The macros continue the chain directly after
    // ctor, without a dot between them.
    return Class<C>()
        .ctor<>() NUBREX_EVENT(OnInitReturnEvent) NUBREX_EVENT(OnInitProgressEvent) NUBREX_EVENT(OnDownloadReturnEvent)
        NUBREX_EVENT(OnDownloadProgressEvent) NUBREX_EVENT(OnRestoreReturnEvent) NUBREX_EVENT(OnRestoreProgressEvent)
        NUBREX_EVENT(OnDownloadBatchReturnEvent) NUBREX_EVENT(OnDownloadBatchProgressEvent)
        NUBREX_EVENT(OnKesmirFileListItemEvent) NUBREX_EVENT(OnExtractProgressEvent);
}

// Lists the client's members once for the interface and the concrete class. Because C is the type
// being registered, &C::Update names the interface's method in one use and the core's in the
// other. A member added here must therefore exist in both, or one of the two instantiations fails
// to compile.
template <class C>
Class<C> MgrMembers(Class<C>&& k) {
    // The methods are passed as plain member pointers, without lambdas, so none of these names may
    // be overloaded in C: the compiler could not tell which overload &C::Name means. Argument
    // names are matched by position, so each list has to follow the order of the C++ parameters.
    // For DownloadFile that is fileId, forceDownload, priority, whereas DownloadBatchDir takes dir
    // and blSubDir before its two options.
    return std::move(k)
        .method("InitResManager", &C::InitResManager, {arg("config"), arg("cb")})
        .method("UnInitResManager", &C::UnInitResManager)
        .method("Update", &C::Update)
        .method("GetFileId", &C::GetFileId, {arg("filePath")})
        .method("IsFileReady", &C::IsFileReady, {arg("fileId")})
        .method("GetFileSizeCompressed", &C::GetFileSizeCompressed, {arg("fileId")})
        .method("GetFileSizeDownloaded", &C::GetFileSizeDownloaded, {arg("fileId")})
        .method("DownloadFile", &C::DownloadFile, {arg("fileId"), arg("forceDownload"), arg("priority")})
        .method("StartRestoreFiles", &C::StartRestoreFiles, {arg("priority")})
        .method("RemoveTask", &C::RemoveTask, {arg("taskId")})
        .method("SetDLMaxSpeed", &C::SetDLMaxSpeed, {arg("maxSpeed")})
        .method("SetDLMaxTask", &C::SetDLMaxTask, {arg("maxTask")})
        .method("SetDLMaxDownloadsPerTask", &C::SetDLMaxDownloadsPerTask, {arg("maxDownloadsPerTask")})
        .method("SetDLPollingTime", &C::SetDLPollingTime, {arg("pollingTime")})
        .method("SetDLGapSize", &C::SetDLGapSize, {arg("gapSize")})
        .method("SetTaskPriority", &C::SetTaskPriority, {arg("taskId"), arg("priority")})
        .method("GetCurrentSpeed", &C::GetCurrentSpeed)
        .method("GetBatchDirFileCount", &C::GetBatchDirFileCount, {arg("dir"), arg("blSubDir"), arg("nTotal")})
        .method("DownloadBatchDir", &C::DownloadBatchDir, {arg("dir"), arg("blSubDir"), arg("forceSync"), arg("priority")})
        .method("DownloadBatchList", &C::DownloadBatchList, {arg("lst"), arg("forceSync"), arg("priority")})
        .method("PauseTask", &C::PauseTask, {arg("taskId")})
        .method("ResumeTask", &C::ResumeTask, {arg("taskId")})
        .method("SetIOSBGDownloadKesmirSettings", &C::SetIOSBGDownloadKesmirSettings,
                {arg("bEnableCellularAccess"), arg("bEnableResumeData"), arg("nSessionTimeout"), arg("nRetry"),
                 arg("nMinFileSize"), arg("nMaxTasks")})
        .method("GetBatchDirSizeCompressed", &C::GetBatchDirSizeCompressed, {arg("dir"), arg("blSubDir")})
        .method("GetBatchDirSizeDownloaded", &C::GetBatchDirSizeDownloaded, {arg("dir"), arg("blSubDir")})
        .method("IsBatchDirReady", &C::IsBatchDirReady,
                {arg("dir"), arg("blSubDir"), arg("nTotal"), arg("nReady"), arg("nNotReady")})
        .method("GetFileMd5", &C::GetFileMd5, {arg("fileId")})
        .method("RemoveFile", &C::RemoveFile, {arg("fileId"), arg("removeType")})
        .method("DynamicAdjustKesmirSystemParameter", &C::DynamicAdjustKesmirSystemParameter, {arg("key"), arg("value")});
}
// The interface gets the shared list and nothing more; noConstructor because scripts do not create
// one themselves.
JASPEL_REFLECT(IKesmirMgrInterface) { return MgrMembers(Class<IKesmirMgrInterface>().noConstructor()); }
JASPEL_REFLECT(KesmirResMgrCore) {
    // SetFileStatus is added for the concrete class alone and stays out of MgrMembers, so it is
    // not listed among the members of IKesmirMgrInterface. The core has no script constructor
    // either; the factory below carries the calls that create, fetch and release a client.
    return MgrMembers(Class<KesmirResMgrCore>().noConstructor()).method("SetFileStatus", &KesmirResMgrCore::SetFileStatus,
                                                            {arg("fileId"), arg("status"), arg("md5")});
}

JASPEL_REFLECT(KesmirFactory) {
    using F = KesmirFactory;
    // The two Invalid constants are published so that scripts can compare an id with the C++ value
    // instead of keeping a number of their own. They are registered from the factory's static
    // values and follow any change made there. The factory itself is not constructible;
    // GetInstance is the way to reach it.
    return Class<F>()
        .noConstructor()
        .constant("InvalidFileId", F::InvalidFileId)
        .constant("InvalidTaskId", F::InvalidTaskId)
        .method("GetInstance", &F::GetInstance)
        .method("CreateKesmirMgr", &F::CreateKesmirMgr)
        .method("GetKesmirMgr", &F::GetKesmirMgr)
        .method("ReleaseKesmirMgr", &F::ReleaseKesmirMgr);
}
